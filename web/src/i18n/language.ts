import { readItem, writeItem, type KeyValueStore } from '../api/storage';
import { LANG_KEY } from '../api/storageKeys';

export type Lang = 'en' | 'tr';

export function isLang(value: unknown): value is Lang {
  return value === 'en' || value === 'tr';
}

/** The language of a first start, from the webview's language tag (navigator.language). */
export function firstStartLang(systemLanguage: string | null | undefined): Lang {
  return typeof systemLanguage === 'string' && systemLanguage.toLowerCase().startsWith('tr') ? 'tr' : 'en';
}

/** The stored language (JSON text); missing, unreadable or unknown values give the first-start choice. */
export function readLang(store: KeyValueStore, systemLanguage: string | null | undefined): Lang {
  const raw = readItem(store, LANG_KEY);
  if (raw !== null) {
    try {
      const stored: unknown = JSON.parse(raw);
      if (isLang(stored)) return stored;
    } catch {
      // Not JSON: fall back to the first-start choice.
    }
  }
  return firstStartLang(systemLanguage);
}

export function writeLang(store: KeyValueStore, lang: Lang): void {
  writeItem(store, LANG_KEY, JSON.stringify(lang));
}
