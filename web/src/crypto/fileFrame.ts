import type { Bytes } from './bytes';
import { decodeJson, encodeJson, openBytes, sealBytes } from './seal';

export interface FileHeader {
  id: string;
  name: string;
  mime: string;
  size: number;
  ts: number;
}

const LENGTH_BYTES = 4;

export function isFileHeader(value: unknown): value is FileHeader {
  if (typeof value !== 'object' || value === null) return false;
  const h = value as Record<string, unknown>;
  return (
    typeof h.id === 'string' &&
    typeof h.name === 'string' &&
    typeof h.mime === 'string' &&
    typeof h.size === 'number' &&
    typeof h.ts === 'number'
  );
}

export function joinBytes(chunks: readonly Uint8Array[]): Bytes {
  const out = new Uint8Array(chunks.reduce((sum, c) => sum + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/** Header length (4 bytes, big-endian), header JSON, file bytes: sealed as one payload. */
export async function sealFileFrame(key: CryptoKey, header: FileHeader, bytes: Uint8Array): Promise<Bytes> {
  const head = encodeJson(header);
  const length = new Uint8Array(LENGTH_BYTES);
  new DataView(length.buffer).setUint32(0, head.length, false);
  return sealBytes(key, joinBytes([length, head, bytes]));
}

export async function openFileFrame(key: CryptoKey, sealed: Bytes): Promise<{ header: FileHeader; bytes: Bytes }> {
  const frame = await openBytes(key, sealed);
  if (frame.length < LENGTH_BYTES) throw new Error('file frame too short');
  const headerEnd = LENGTH_BYTES + new DataView(frame.buffer, frame.byteOffset).getUint32(0, false);
  if (headerEnd > frame.length) throw new Error('file frame header out of range');
  const header = decodeJson(frame.subarray(LENGTH_BYTES, headerEnd));
  if (!isFileHeader(header)) throw new Error('file frame header malformed');
  return { header, bytes: frame.slice(headerEnd) };
}
