// Test setup: no unit test reaches the network. A request that gets past a test's own fakes fails
// where it is made, and the test that made it fails afterwards even when the code under test
// swallowed the error.
import { afterEach } from 'vitest';

const reached: string[] = [];

function refuse(what: string, target: unknown): Error {
  const url = target instanceof Request ? target.url : String(target);
  reached.push(`${what} ${url}`);
  return new TypeError(`a unit test reached the network: ${what} ${url}`);
}

globalThis.fetch = ((input: RequestInfo | URL) => Promise.reject(refuse('fetch', input))) as typeof fetch;
if (typeof XMLHttpRequest !== 'undefined') {
  XMLHttpRequest.prototype.open = function open(method: string, url: string | URL) {
    throw refuse(`XMLHttpRequest ${method}`, url);
  };
}
if (typeof WebSocket !== 'undefined') {
  globalThis.WebSocket = class {
    constructor(url: string | URL) {
      throw refuse('WebSocket', url);
    }
  } as unknown as typeof WebSocket;
}
if (typeof navigator !== 'undefined' && 'sendBeacon' in navigator) {
  Object.defineProperty(navigator, 'sendBeacon', { configurable: true, value: (url: string) => (refuse('sendBeacon', url), false) });
}

afterEach(() => {
  if (reached.length === 0) return;
  const seen = reached.splice(0);
  throw new Error(`the test reached the network:\n${seen.join('\n')}`);
});
