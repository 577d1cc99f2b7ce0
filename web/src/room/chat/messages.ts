import type { Bytes } from '../../crypto/bytes';

/** A file of the chat; a stored one has no bytes until it is fetched. */
export interface ChatFile {
  name: string;
  mime: string;
  /**
   * The bytes' length once they are here; before, a stored file's claimed size when it is a
   * size a file of the chat can have, else absent.
   */
  size?: number;
  bytes?: Bytes;
  /** An object URL of the bytes, typed `mime`. */
  url?: string;
  /** While a stored file is fetched. */
  loading?: boolean;
  /** An own sent file keeps its header's id and time. */
  id?: string;
  ts?: number;
}

/** One line of the room chat. */
export interface ChatMessage {
  /** The id the sender gave it; another sender may give the same. */
  id: string;
  /** Unique within the chat: the line's owner and id together. */
  key: string;
  name: string;
  text: string;
  ts: number;
  own: boolean;
  system: boolean;
  /** 0 to 1 while a file is on its way. */
  progress?: number;
  file?: ChatFile;
}

/** Time in base 36, "-", and up to six random base-36 characters. */
export function newMessageId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now.toString(36)}-${random.toString(36).slice(2, 8)}`;
}

/** Subject and event around " ·", which the chat line splits on. */
export function systemLine(subject: string, event: string, now: number = Date.now()): Omit<ChatMessage, 'key'> {
  return { id: newMessageId(now), name: '', text: `${subject} ·${event}`, ts: now, own: false, system: true };
}
