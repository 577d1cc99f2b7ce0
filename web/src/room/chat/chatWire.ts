import { CHAT_TEXT_MAX } from '../constants';

/** What travels sealed on the chat topic. */
export type ChatWire =
  | { t: 'text'; id: string; text: string; ts: number }
  | { t: 'sfx'; id: string; sfx: string; ts: number };

/** Trimmed, then cut to the chat's length. */
export const chatText = (text: string): string => text.trim().slice(0, CHAT_TEXT_MAX);

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

/**
 * An opened chat message: the message, "other" for a kind this version does not know (ignored), or
 * null when a known kind lacks its fields.
 */
export function readChatWire(value: unknown): ChatWire | 'other' | null {
  if (!isRecord(value)) return null;
  const { t, id, ts } = value;
  if (t !== 'text' && t !== 'sfx') return 'other';
  // A time that is no usable time is the receiver's to replace; the message still counts.
  if (typeof id !== 'string' || typeof ts !== 'number') return null;
  if (t === 'text') return typeof value.text === 'string' ? { t, id, text: value.text, ts } : null;
  return typeof value.sfx === 'string' ? { t, id, sfx: value.sfx, ts } : null;
}
