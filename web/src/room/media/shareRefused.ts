import { errorText } from '../../api/errorText';

/**
 * The person refused or cancelled the screen picker: no failure to show. The engine refuses with
 * the same error name when it cannot capture at all ("Invalid state") or the system forbids it
 * ("Permission denied by system"); those are failures the person has to hear of.
 */
export function shareRefused(e: unknown): boolean {
  const name = typeof e === 'object' && e !== null && 'name' in e ? String(e.name) : '';
  const text = `${name} ${errorText(e).message}`;
  return /notallowed|aborterror|cancel/i.test(text) && !/invalid state|by system/i.test(text);
}
