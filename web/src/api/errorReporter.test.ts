import { describe, expect, it } from 'vitest';
import { createErrorReporter, type ErrorReporterDeps } from './errorReporter';
import { fakeFetch } from './testFetch';

function setup(overrides: Partial<ErrorReporterDeps> = {}) {
  const net = fakeFetch();
  const reporter = createErrorReporter({
    fetch: net.fetchFn,
    origin: 'https://api.test',
    clientId: () => 'c-0123456789ab',
    version: '0.1.63',
    isDesktop: false,
    webview: { platform: 'Win32', language: 'en-US' },
    ...overrides,
  });
  return { reporter, sent: net.sent, body: net.sentJson };
}

describe('report', () => {
  it('sends the record with keepalive, JSON and no authorization, cut to size', () => {
    const { reporter, sent, body } = setup({ isDesktop: true });
    reporter.report('warn', 'm'.repeat(600), { stack: 's'.repeat(2500), context: 'c'.repeat(700) });
    const call = sent[0]!;
    expect(call.url).toBe('https://api.test/api/report');
    expect(call).toMatchObject({ method: 'POST', keepalive: true, headers: { 'content-type': 'application/json' } });
    expect(call.headers).not.toHaveProperty('authorization');
    expect(body(0)).toEqual({
      version: '0.1.63',
      platform: 'desktop Win32 en-US',
      cid: 'c-0123456789ab',
      level: 'warn',
      message: 'm'.repeat(500),
      stack: 's'.repeat(2000),
      context: 'c'.repeat(500),
    });
  });

  it('sends empty stack and context when none are given, and "web" outside the shell', () => {
    const { reporter, body } = setup();
    reporter.report('error', 'boom');
    expect(body(0)).toMatchObject({ platform: 'web Win32 en-US', stack: '', context: '' });
  });

  it('sends a level and message prefix once; another level is another report', () => {
    const { reporter, sent, body } = setup();
    const prefix = 'x'.repeat(120);
    reporter.report('error', `${prefix} first`);
    reporter.report('error', `${prefix} second`);
    reporter.report('warn', `${prefix} second`);
    reporter.report('error', `${'x'.repeat(119)}y`);
    expect(sent.map((_, i) => [body(i).level, body(i).message])).toEqual([
      ['error', `${prefix} first`],
      ['warn', `${prefix} second`],
      ['error', `${'x'.repeat(119)}y`],
    ]);
  });

  it('stops after 25 distinct reports, and a dropped repeat does not use up the cap', () => {
    const { reporter, sent, body } = setup();
    for (let i = 0; i < 25; i++) {
      reporter.report('error', `distinct ${i}`);
      reporter.report('error', `distinct ${i}`);
    }
    reporter.report('error', 'number 26');
    reporter.report('crash', 'number 27');
    expect(sent).toHaveLength(25);
    expect(body(24).message).toBe('distinct 24');
  });

  it.each([
    ['a rejected request', () => fakeFetch(async () => { throw new TypeError('Failed to fetch'); }).fetchFn],
    ['a fetch that throws at once', () => (() => { throw new TypeError('blocked'); }) as unknown as typeof fetch],
  ])('never surfaces %s', async (_name, makeFetch) => {
    const { reporter } = setup({ fetch: makeFetch() });
    expect(() => reporter.report('error', 'boom')).not.toThrow();
    // A rejection left unhandled would fail the run.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

  it('never surfaces unreadable storage behind the client id', () => {
    const { reporter, sent } = setup({ clientId: () => { throw new DOMException('denied', 'SecurityError'); } });
    expect(() => reporter.report('error', 'boom')).not.toThrow();
    expect(sent).toHaveLength(0);
  });
});
