import { useEffect, useRef } from 'react';
import type { TextTable } from '../../i18n';

/** What moderators allow the user in the open room; a missing value counts as allowed. */
export interface OwnPermissions {
  canSpeak: boolean;
  canChat: boolean;
}

export type OwnStateToast = 'youUnmuted' | 'youMuted' | 'youChatOn' | 'youChatOff';

type OwnRow = { canSpeak?: boolean; canChat?: boolean };

/**
 * One step of the own-state tracker: the pair to keep and the toast to show. Null `row` means
 * no room or no own row, which forgets the pair; the first pair after that shows nothing.
 * A change of speaking wins over a change of chat.
 */
export function ownStateStep(last: OwnPermissions | null, row: OwnRow | null): { pair: OwnPermissions | null; toast: OwnStateToast | null } {
  if (!row) return { pair: null, toast: null };
  const pair = { canSpeak: row.canSpeak !== false, canChat: row.canChat !== false };
  if (!last) return { pair, toast: null };
  if (pair.canSpeak !== last.canSpeak) return { pair, toast: pair.canSpeak ? 'youUnmuted' : 'youMuted' };
  if (pair.canChat !== last.canChat) return { pair, toast: pair.canChat ? 'youChatOn' : 'youChatOff' };
  return { pair, toast: null };
}

/** Toasts the user's own mute and chat changes while in a room, from the own peer row. */
export function useOwnModerationToasts(
  inRoom: boolean,
  peers: readonly (OwnRow & { isLocal: boolean })[],
  t: TextTable,
  toast: (text: string) => void,
): void {
  const last = useRef<OwnPermissions | null>(null);
  const own = inRoom ? peers.find((p) => p.isLocal) ?? null : null;
  const has = own !== null;
  const canSpeak = own?.canSpeak !== false;
  const canChat = own?.canChat !== false;
  const latest = useRef({ t, toast });
  latest.current = { t, toast };
  useEffect(() => {
    const step = ownStateStep(last.current, has ? { canSpeak, canChat } : null);
    last.current = step.pair;
    if (step.toast) latest.current.toast(latest.current.t[step.toast]);
  }, [has, canSpeak, canChat]);
}
