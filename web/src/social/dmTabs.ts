import { useCallback, useRef, useState } from 'react';
import type { KeyValueStore } from '../api/storage';
import { readStoredJson, writeStoredJson } from '../api/storedJson';
import type { Friend } from './friendLists';
import { DM_TABS_KEY_PREFIX } from '../api/storageKeys';

/** The user's open conversation tabs as friend ids; anything but a JSON array of ids reads as none. */
export function readDmTabs(store: KeyValueStore, userId: string): string[] {
  const value = readStoredJson<unknown[]>(DM_TABS_KEY_PREFIX + userId, [], store);
  return [...new Set(value.filter((id): id is string => typeof id === 'string' && id.length > 0))];
}

export function writeDmTabs(store: KeyValueStore, userId: string, tabs: readonly string[]): void {
  writeStoredJson(DM_TABS_KEY_PREFIX + userId, tabs, store);
}

/**
 * The tabs of the signed-in user: read again whenever the user changes, empty when signed out,
 * stored on every change while signed in.
 */
export function useDmTabs(store: KeyValueStore, userId: string | null) {
  const [state, setState] = useState(() => ({ userId, tabs: userId ? readDmTabs(store, userId) : [] }));
  // Reading during render on a user change: the former user's tabs are never shown for the new one.
  const current = state.userId === userId ? state : { userId, tabs: userId ? readDmTabs(store, userId) : [] };
  if (current !== state) setState(current);
  const setTabs = useCallback(
    (change: (tabs: readonly string[]) => readonly string[]) =>
      setState((s) => {
        const tabs = [...change(s.tabs)];
        if (s.userId) writeDmTabs(store, s.userId, tabs);
        return { ...s, tabs };
      }),
    [store],
  );
  return [current.tabs as readonly string[], setTabs] as const;
}

/** What a tab shows for a conversation partner nobody knows a name of. */
export const UNKNOWN_TAB_NAME = '…';

/**
 * The name a tab and its confirmation show: the friend's display name; for someone no longer in
 * the friend list the last name this session knew for them (a removed friend's tab keeps its
 * name); "…" for someone never seen as a friend. The names are forgotten when the user changes.
 */
export function useTabNames(userId: string | null, friends: readonly Friend[]): (friendId: string) => string {
  const known = useRef({ userId, names: new Map<string, string>() });
  if (known.current.userId !== userId) known.current = { userId, names: new Map() };
  const { names } = known.current;
  for (const friend of friends) names.set(friend.id, friend.displayName);
  return useCallback(
    (friendId: string) => friends.find((f) => f.id === friendId)?.displayName ?? names.get(friendId) ?? UNKNOWN_TAB_NAME,
    [friends, names],
  );
}
