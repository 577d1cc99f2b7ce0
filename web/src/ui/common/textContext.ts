import { createContext, useContext } from 'react';
import type { TextTable } from '../../i18n';

/** The text table of the interface's language: the shell gives it, every part reads it. */
export const TextContext = createContext<TextTable | null>(null);

/** The text table the nearest shell gives; outside one, a fault in the program. */
export function useText(): TextTable {
  const texts = useContext(TextContext);
  if (texts === null) throw new Error('useText: drawn outside a TextContext');
  return texts;
}
