import { render as renderBare, type RenderOptions } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { textsFor, type TextTable } from '../i18n';
import { TextContext } from './common/textContext';

/**
 * Draws a part as the shell does, under the text table of a language (English unless `texts`
 * says otherwise); a rerender keeps it.
 */
export function render(ui: ReactElement, { texts = textsFor('en'), ...options }: Omit<RenderOptions, 'wrapper' | 'queries'> & { texts?: TextTable } = {}) {
  const wrapper = ({ children }: { children: ReactNode }) => <TextContext value={texts}>{children}</TextContext>;
  return renderBare(ui, { ...options, wrapper });
}
