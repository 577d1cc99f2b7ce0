import type { en } from './en.ts';

// Apart from texts.ts, which imports the tables: the Turkish table is typed by these.
export type TextKey = keyof typeof en;
export type TextTable = Readonly<Record<TextKey, string>>;
