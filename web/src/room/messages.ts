/** One line of the room chat. */
export interface ChatMessage {
  id: string;
  name: string;
  text: string;
  ts: number;
  own: boolean;
  system: boolean;
}

/** Time in base 36, "-", and up to six random base-36 characters. */
export function newMessageId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now.toString(36)}-${random.toString(36).slice(2, 8)}`;
}

/** Subject and event around " ·", which the chat line splits on. */
export function systemLine(subject: string, event: string, now: number = Date.now()): ChatMessage {
  return { id: newMessageId(now), name: '', text: `${subject} ·${event}`, ts: now, own: false, system: true };
}
