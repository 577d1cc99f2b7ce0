import { describe, expect, it } from 'vitest';
import { useTestServer } from './testServer.ts';

const server = useTestServer();

const post = (path: string, body: string) =>
  fetch(`${server.base()}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body });

describe('reports and pings', () => {
  it('keeps every report and ping it gets, in order', async () => {
    const report = { version: '0.1.63', platform: 'web Linux en-US', cid: 'c-1', level: 'crash', message: 'm', stack: 's', context: '' };
    const ping = { cid: 'c-1', version: '0.1.63', platform: 'Win32 · 10.0', session: null };
    expect((await post('/api/report', JSON.stringify(report))).status).toBe(204);
    expect((await post('/api/report', JSON.stringify({ ...report, level: 'warn' }))).status).toBe(204);
    const pinged = await post('/api/ping', JSON.stringify(ping));
    expect(pinged.status).toBe(200);
    expect(await pinged.json()).toEqual({ ok: true });

    const received = await (await fetch(`${server.base()}/__reports`)).json();
    expect(received).toEqual({ reports: [report, { ...report, level: 'warn' }], pings: [ping] });
  });

  it.each(['not json', '[1,2]', 'null', '"text"'])('refuses the body %s', async (body) => {
    for (const path of ['/api/report', '/api/ping']) {
      const res = await post(path, body);
      expect(res.status).toBe(400);
      expect(await res.json()).toEqual({ error: 'bad_request' });
    }
  });
});
