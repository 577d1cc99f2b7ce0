/** Bytes from the webview's cryptographic random source. */
import type { Bytes } from './bytes';

export function randomBytes(count: number): Bytes {
  return crypto.getRandomValues(new Uint8Array(count));
}

export type RandomBytes = (count: number) => Bytes;
