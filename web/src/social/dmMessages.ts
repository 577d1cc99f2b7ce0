import { openTextApart, sealTextApart } from '../crypto/seal';
import { markerOf, type ShareMarker } from './shareMarkers';

/** A direct message as the service stores and sends it: the text only sealed. */
export interface WireMessage {
  id: string;
  from: string;
  to: string;
  ts: number;
  read: boolean;
  /** Base64 of the 12-byte AES-GCM vector. */
  iv: string;
  /** Base64 of the AES-GCM ciphertext with its tag. */
  body: string;
}

/** A message as the conversation holds it: opened, or marked broken with an empty text. */
export interface DecodedMessage {
  id: string;
  from: string;
  to: string;
  ts: number;
  read: boolean;
  text: string;
  marker?: ShareMarker;
  broken?: true;
}

/** The pair key of the signed-in user and a peer, or null when none can be made. */
export type PairKeyFor = (peerId: string) => Promise<CryptoKey | null>;


/** The other side of a message. */
export const peerOf = (m: { from: string; to: string }, me: string): string => (m.from === me ? m.to : m.from);

/** A fresh vector and the ciphertext of the text's UTF-8 bytes, both as base64. */
export async function sealMessage(key: CryptoKey, text: string): Promise<{ iv: string; body: string }> {
  const { iv, ct } = await sealTextApart(key, text);
  return { iv, body: ct };
}

/** Never raises: a message without a key, with a wrong key or damaged data is broken, not dropped. */
export async function openMessage(m: WireMessage, me: string, keyFor: PairKeyFor): Promise<DecodedMessage> {
  const base = { id: m.id, from: m.from, to: m.to, ts: m.ts, read: m.read };
  try {
    const key = await keyFor(peerOf(m, me));
    if (!key) return { ...base, text: '', broken: true };
    const text = await openTextApart(key, m.iv, m.body);
    const marker = markerOf(text);
    return marker ? { ...base, text, marker } : { ...base, text };
  } catch {
    return { ...base, text: '', broken: true };
  }
}

/**
 * Adds the messages the conversation does not hold yet, then orders it by time; the sort is
 * stable, so messages of equal time keep their order of arrival. A held message that could not be
 * opened (say, before the friend's key was known) gives way to a readable copy of it. The same
 * array when nothing changes.
 */
export function mergeMessages(thread: readonly DecodedMessage[], incoming: readonly DecodedMessage[]): readonly DecodedMessage[] {
  const held = new Map(thread.map((m, i) => [m.id, i]));
  const next = [...thread];
  let changed = false;
  for (const m of incoming) {
    const at = held.get(m.id);
    if (at === undefined) {
      held.set(m.id, next.push(m) - 1);
      changed = true;
    } else if (next[at]!.broken && !m.broken) {
      next[at] = m;
      changed = true;
    }
  }
  return changed ? next.sort((a, b) => a.ts - b.ts) : thread;
}

/** Messages grouped by peer, each group in its original order, the groups in order of first appearance. */
export function groupByPeer<M extends { from: string; to: string }>(messages: readonly M[], me: string): Map<string, M[]> {
  const groups = new Map<string, M[]>();
  for (const m of messages) {
    const peer = peerOf(m, me);
    const group = groups.get(peer);
    if (group) group.push(m);
    else groups.set(peer, [m]);
  }
  return groups;
}

const isText = (v: unknown): v is string => typeof v === 'string' && v.length > 0;

/** The id, sender, recipient and time of a message in a reply, or null when one is missing. */
export function readMessageHead(value: unknown): Pick<WireMessage, 'id' | 'from' | 'to' | 'ts'> | null {
  if (typeof value !== 'object' || value === null) return null;
  const m = value as Record<string, unknown>;
  return isText(m.id) && isText(m.from) && isText(m.to) && typeof m.ts === 'number' && Number.isFinite(m.ts)
    ? { id: m.id, from: m.from, to: m.to, ts: m.ts }
    : null;
}

/**
 * The messages of a reply that can be placed in a conversation. An entry without id, sender,
 * recipient or time cannot be placed and is left out; a bad vector or body is kept and opens as broken.
 */
export function readWireMessages(value: unknown): WireMessage[] {
  if (!Array.isArray(value)) return [];
  return (value as unknown[]).flatMap((raw) => {
    const head = readMessageHead(raw);
    if (!head) return [];
    const { read, iv, body } = raw as Record<string, unknown>;
    return [{ ...head, read: read === true, iv: typeof iv === 'string' ? iv : '', body: typeof body === 'string' ? body : '' }];
  });
}
