import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstInviteLink, inviteLink, parseInviteLink } from './deepLinks';

const INVITE = { room: 'ABCDEF', secret: 'GHJKLMNP' };

describe('inviteLink', () => {
  it('leads to the join page with the code, without its hyphen, in the fragment', () => {
    const link = inviteLink('ABCDEF-GHJKLMNP', 'https://site.test');
    expect(link).toBe('https://site.test/join/#ABCDEFGHJKLMNP');
    expect(parseInviteLink(link)).toEqual(INVITE);
  });
});

const SCHEME_LINKS: Array<[string, string]> = [
  ['scheme path after the colon', 'parlune:ABCDEF-GHJKLMNP'],
  ['scheme path after a host', 'tarnwicklive://join/ABCDEFGHJKLMNP'],
  ['scheme host', 'parlune://ABCDEF-GHJKLMNP'],
  ['scheme host with trailing slash', 'parlune://abcdefghjklmnp/'],
];

// A scheme link whose host holds another code: the fragment, the query and the path come before the host.
const HOST_LAST: Array<[string, string]> = [
  ['fragment wins over the host', 'parlune://ZZZZZZZZZZZZZZ/#ABCDEFGHJKLMNP'],
  ['query wins over the host', 'parlune://ZZZZZZZZZZZZZZ?code=ABCDEFGHJKLMNP'],
  ['path wins over the host', 'parlune://ZZZZZZZZZZZZZZ/ABCDEFGHJKLMNP'],
];

const SPECIAL_SCHEMES = new Set(['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:']);

/** URL parsing as in the desktop webview (Chromium 102): a non-special link's host stays in its path. */
class OpaqueHostURL extends URL {
  override get hostname() {
    return SPECIAL_SCHEMES.has(this.protocol) ? super.hostname : '';
  }
  override get pathname() {
    return SPECIAL_SCHEMES.has(this.protocol) || !super.host ? super.pathname : `//${super.host}${super.pathname}`;
  }
}

describe('parseInviteLink', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([...SCHEME_LINKS, ...HOST_LAST])('%s, parsed as the desktop webview parses it: %s', (_name, link) => {
    vi.stubGlobal('URL', OpaqueHostURL);
    expect(parseInviteLink(link)).toEqual(INVITE);
  });

  it.each([
    ['join page fragment', 'https://site.test/join/#ABCDEFGHJKLMNP'],
    ['fragment with hyphen, lower case', 'https://site.test/join/#abcdef-ghjklmnp'],
    ['percent-encoded fragment', 'https://site.test/join/#ABCDEF%2DGHJKLMNP'],
    ['code query parameter', 'https://other.test/enter?x=1&code=ABCDEF-GHJKLMNP'],
    ...SCHEME_LINKS,
    ...HOST_LAST,
    ['any scheme', 'ftp://x.test/?code=ABCDEFGHJKLMNP'],
    ['plain printed code', 'ABCDEF-GHJKLMNP'],
    ['plain text around a code', '  » ABCDEF-GHJKLMNP! «'],
    ['fragment wins over the path', 'parlune:ZZZZZZ-ZZZZZZZZ#ABCDEFGHJKLMNP'],
    ['query wins over the path', 'parlune:ZZZZZZZZZZZZZZ?code=ABCDEFGHJKLMNP'],
  ])('%s: %s', (_name, link) => {
    expect(parseInviteLink(link)).toEqual(INVITE);
  });

  it.each([
    ['no code anywhere', 'https://site.test/join/'],
    ['too short in every place', 'parlune://ABCDEF/GHJ?code=KLM#NP'],
    ['path that holds more than the code', 'https://site.test/join/ABCDEFGHJKLMNP'],
    ['malformed escape in the fragment falls back to the whole text', 'parlune:ABCDEF-GHJKLMNP#%E0%A4%A'],
    ['javascript link', 'javascript:alert(1)'],
    ['empty', ''],
    ['huge text', 'A'.repeat(1_000_000)],
  ])('%s gives null', (_name, link) => {
    expect(parseInviteLink(link)).toBeNull();
  });

  it('skips the later places after a malformed escape and reads the whole text instead', () => {
    // The path holds a code, but the fragment fails first; the whole text has 15 letters and digits.
    expect(parseInviteLink('x:ABCDEFGHJKLMNP#%')).toBeNull();
    // Here the scheme letter and the fragment make exactly 14.
    expect(parseInviteLink('a:#%BCDEF-GHJKLMNP')).toEqual(INVITE);
  });
});

describe('firstInviteLink', () => {
  it('takes the first link of the list that yields a code', () => {
    const second = 'parlune:ZZZZZZ-YYYYYYYY';
    expect(firstInviteLink(['https://site.test/', 42, null, second, 'parlune:ABCDEF-GHJKLMNP'])).toEqual({
      room: 'ZZZZZZ',
      secret: 'YYYYYYYY',
    });
    expect(firstInviteLink([])).toBeNull();
    expect(firstInviteLink(['nothing', {}])).toBeNull();
  });
});
