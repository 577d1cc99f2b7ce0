import { useCallback, useEffect, useState } from 'react';
import type { KeyValueStore } from '../../api/storage';
import { GUEST_KEY, GUEST_NAME_KEY, LANG_KEY, NOISE_SUPPRESSION_KEY, PUSH_TO_TALK_KEY } from '../../api/storageKeys';
import { readStoredJson, writeStoredJson } from '../../api/storedJson';
import { firstStartLang, isLang, type Lang } from '../../i18n';

/** What a room starts with: the push-to-talk key and whether noise suppression is on. */
export interface MediaChoices {
  pttKey: string;
  noise: boolean;
}

/**
 * The choices the shell keeps in local storage: the language, whether a guest went on, the guest's
 * name and what the room starts with. Each is read once at mount, as JSON, its default where it is
 * missing or unreadable; the language and the guest flag are written whenever they change. The page
 * carries the language too, so that the engine's upper-casing and hyphenation follow it.
 */
export function useStoredChoices(store: KeyValueStore, systemLanguage: string, root: HTMLElement = document.documentElement) {
  const [lang, setLangState] = useState<Lang>(() => {
    const first = firstStartLang(systemLanguage);
    const stored = readStoredJson<string>(LANG_KEY, first, store);
    const initial = isLang(stored) ? stored : first;
    showLang(root, initial);
    return initial;
  });
  const setLang = useCallback(
    (next: Lang) => {
      showLang(root, next);
      setLangState(next);
    },
    [root],
  );
  const [guest, setGuest] = useState(() => readStoredJson(GUEST_KEY, false, store));
  const [media] = useState<MediaChoices>(() => ({ pttKey: readStoredJson(PUSH_TO_TALK_KEY, 'F8', store), noise: readStoredJson(NOISE_SUPPRESSION_KEY, true, store) }));
  useEffect(() => writeStoredJson(LANG_KEY, lang, store), [store, lang]);
  useEffect(() => writeStoredJson(GUEST_KEY, guest, store), [store, guest]);
  // The guest name is written only when the guest types it, never from an account's name.
  const storedGuestName = useCallback(() => readStoredJson<string>(GUEST_NAME_KEY, '', store), [store]);
  const storeGuestName = useCallback((name: string) => writeStoredJson(GUEST_NAME_KEY, name, store), [store]);
  return { lang, setLang, guest, setGuest, media, storedGuestName, storeGuestName };
}

/**
 * Puts the language on the page before texts are drawn in it, and has the page's style take it at
 * once: the window's engine upper-cases a text by the language its element had when the text was
 * set, and does not redo that when the language changes afterwards.
 */
function showLang(root: HTMLElement, lang: Lang): void {
  if (root.lang === lang) return;
  root.lang = lang;
  void root.offsetWidth;
}

/** Keeps the room's media choices, as they change in it, for the next start. */
export function useStoredMediaChoices(store: KeyValueStore, { pttKey, noise }: MediaChoices): void {
  useEffect(() => writeStoredJson(PUSH_TO_TALK_KEY, pttKey, store), [store, pttKey]);
  useEffect(() => writeStoredJson(NOISE_SUPPRESSION_KEY, noise, store), [store, noise]);
}
