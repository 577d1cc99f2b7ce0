import { inviteLink } from '../../crypto/deepLinks';
import type { TextTable } from '../../i18n';

export type CopyWhat = 'link' | 'code';

/**
 * Puts the invite link or the printed code on the clipboard and reports it; nothing without a
 * code, and a refused write stays silent.
 */
export async function copyInvite(what: CopyWhat, code: string | null, t: TextTable, onToast: (text: string) => void): Promise<void> {
  if (!code) return;
  const text = what === 'link' ? inviteLink(code) : code;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    return;
  }
  onToast(what === 'link' ? t.linkCopied : t.copied);
}
