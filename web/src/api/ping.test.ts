import { describe, expect, it } from 'vitest';
import { pingPlatform, startPing, type PingDeps } from './ping';
import { fakeFetch } from './testFetch';

const WIN10_UA = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0 Safari/537.36';

function ping(overrides: Partial<PingDeps> = {}) {
  const net = fakeFetch();
  startPing({
    fetch: net.fetchFn,
    origin: 'https://api.test',
    clientId: () => 'c-0123456789ab',
    version: '0.1.63',
    sessionToken: () => null,
    webview: { platform: 'Win32', userAgent: WIN10_UA },
    ...overrides,
  });
  return net;
}

describe('startPing', () => {
  it('posts one ping without authorization and a null session for a guest', () => {
    const { sent, sentJson } = ping();
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe('https://api.test/api/ping');
    expect(sent[0]).toMatchObject({ method: 'POST', headers: { 'content-type': 'application/json' } });
    expect(sent[0]!.headers).not.toHaveProperty('authorization');
    expect(sentJson(0)).toEqual({ cid: 'c-0123456789ab', version: '0.1.63', platform: 'Win32 · 10.0', session: null });
  });

  it('carries the session token in the body', () => {
    expect(ping({ sessionToken: () => 'tok-1' }).sentJson(0).session).toBe('tok-1');
  });

  it('never surfaces a failure', async () => {
    const failing = fakeFetch(async () => { throw new TypeError('Failed to fetch'); });
    expect(() => ping({ fetch: failing.fetchFn, sessionToken: () => { throw new Error('storage'); } })).not.toThrow();
    expect(() => ping({ fetch: failing.fetchFn })).not.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
});

describe('pingPlatform', () => {
  it.each([
    ['Win32', WIN10_UA, 'Win32 · 10.0'],
    ['Win32', 'Mozilla/5.0 (Windows NT 6.1; WOW64)', 'Win32 · 6.1'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'Linux x86_64 ·'],
    ['', WIN10_UA, '? · 10.0'],
    ['Win32', 'Mozilla/5.0 (Windows NT ; x64)', 'Win32 ·'],
  ])('%s with %s gives %s', (platform, userAgent, expected) => {
    expect(pingPlatform({ platform, userAgent })).toBe(expected);
  });
});
