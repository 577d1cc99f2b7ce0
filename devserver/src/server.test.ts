import { describe, expect, it } from 'vitest';
import { useTestServer } from './testServer.ts';

const server = useTestServer();

describe('devserver', () => {
  it('answers /health and logs what it received', async () => {
    await fetch(`${server.base()}/__log`, { method: 'DELETE' });
    const res = await fetch(`${server.base()}/health`, { headers: { 'x-probe': 'yes' } });
    expect(res.status).toBe(200);
    expect(await res.json()).toEqual({ ok: true });
    const log = await (await fetch(`${server.base()}/__log`)).json();
    expect(log).toHaveLength(1);
    expect(log[0]).toMatchObject({ method: 'GET', path: '/health', headers: { 'x-probe': 'yes' } });
  });

  it.each([
    ['app://parlune', true],
    ['http://127.0.0.1:8788', true],
    ['http://localhost:5173', true],
    ['http://127.0.0.1.evil.test', false],
    ['https://example.com', false],
  ])('CORS for origin %s allowed=%s', async (origin, allowed) => {
    const res = await fetch(`${server.base()}/health`, { method: 'OPTIONS', headers: { origin } });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe(allowed ? origin : null);
  });

  it('answers unknown paths with a JSON 404 and refuses oversized bodies', async () => {
    const missing = await fetch(`${server.base()}/api/nothing`, { method: 'POST', body: '{}' });
    expect(missing.status).toBe(404);
    expect(await missing.json()).toEqual({ error: 'not_found' });
    const big = await fetch(`${server.base()}/health`, { method: 'POST', body: new Uint8Array(33 * 1024 * 1024) }).catch(() => null);
    // Either the 413 arrives or the socket is cut mid-upload; never a 200.
    if (big) expect(big.status).toBe(413);
    // 33 MiB through the loopback takes seconds while the other suites run beside it.
  }, 30_000);
});
