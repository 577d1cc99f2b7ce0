import { readItem, type KeyValueStore } from '../api/storage';
import type { Lang } from './accountService';

/** The interface language as stored under tw.lang (JSON text, "tr" with its quotes); English otherwise. */
export function storedLang(local: KeyValueStore): Lang {
  const text = readItem(local, 'tw.lang');
  return text === '"tr"' ? 'tr' : 'en';
}
