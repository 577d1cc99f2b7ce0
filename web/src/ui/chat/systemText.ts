import type { TextTable } from '../../i18n';

/** A system line's subject and the text of its event, from "<subject> ·<event>". */
export function systemText(text: string, t: Pick<TextTable, 'joined' | 'left' | 'fileQuiet'>): { subject: string; event: string } {
  const cut = text.indexOf(' ·');
  if (cut < 0) return { subject: text, event: '' };
  const subject = text.slice(0, cut);
  const event = text.slice(cut + 2);
  if (event === 'joined') return { subject, event: t.joined };
  if (event === 'left') return { subject, event: t.left };
  if (event === 'filequiet') return { subject, event: t.fileQuiet };
  if (event.startsWith('sfx ')) return { subject, event: `🔊 ${event.slice(4)}` };
  if (event.startsWith('motd ')) return { subject, event: event.slice(5) };
  return { subject, event };
}
