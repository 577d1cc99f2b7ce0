import { randomBytes, type RandomBytes } from './random';

/** A to Z without I and O, then 2 to 9: nothing that reads alike when spoken or typed. */
export const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

const ROOM_LENGTH = 6;
const SECRET_LENGTH = 8;
const CODE_LENGTH = ROOM_LENGTH + SECRET_LENGTH;

export interface Invite {
  /** The room code the service issued. */
  room: string;
  /** Drawn by the creating client; the service only ever sees its digest. */
  secret: string;
}

export function newSecret(random: RandomBytes = randomBytes): string {
  // 256 is a multiple of 32, so b % 32 keeps every character equally likely.
  return Array.from(random(SECRET_LENGTH), (b) => CODE_ALPHABET[b % CODE_ALPHABET.length]).join('');
}

function codeCharacters(text: string): string {
  return text.toUpperCase().replace(/[^A-Z0-9]/g, '');
}

/**
 * Reads a typed, pasted or linked code. Only the count of letters and digits matters:
 * I, O, 0 and 1 are accepted so that a mistyped lookalike still reaches the service.
 */
export function parseInviteCode(text: string): Invite | null {
  if (typeof text !== 'string') return null;
  const chars = codeCharacters(text);
  if (chars.length !== CODE_LENGTH) return null;
  return { room: chars.slice(0, ROOM_LENGTH), secret: chars.slice(ROOM_LENGTH) };
}

export function formatInviteCode(invite: Invite): string {
  return `${invite.room}-${invite.secret}`;
}

/** What a code field shows while the user types: at most 14 characters, hyphen after the sixth. */
export function formatCodeInput(text: string): string {
  const chars = codeCharacters(text).slice(0, CODE_LENGTH);
  return chars.length > ROOM_LENGTH ? `${chars.slice(0, ROOM_LENGTH)}-${chars.slice(ROOM_LENGTH)}` : chars;
}
