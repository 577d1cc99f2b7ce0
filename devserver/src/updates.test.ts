import { request } from 'node:http';
import { describe, expect, it } from 'vitest';
import { useTestServer } from './testServer.ts';

const service = useTestServer();

/** Reads a reply to its end or to a dropped connection; `complete` says which. */
function download(url: string): Promise<{ status: number; length: number; body: Buffer; complete: boolean }> {
  return new Promise((resolve, reject) => {
    request(url, (res) => {
      const chunks: Buffer[] = [];
      const done = (complete: boolean) =>
        resolve({ status: res.statusCode!, length: Number(res.headers['content-length']), body: Buffer.concat(chunks), complete });
      res.on('data', (c: Buffer) => chunks.push(c));
      res.on('end', () => done(true));
      res.on('aborted', () => done(false));
      res.on('error', () => done(false));
    })
      .on('error', reject)
      .end();
  });
}

describe('update manifests and packages', () => {
  it('serves what a test put in place, and no update for a manifest nobody put', async () => {
    expect((await fetch(`${service.base()}/updates/linux-x86_64.json`)).status).toBe(204);
    await fetch(`${service.base()}/__updates/linux-x86_64.json`, { method: 'PUT', body: '{"version":"0.2.0"}' });
    const manifest = await fetch(`${service.base()}/updates/linux-x86_64.json`);
    expect(manifest.headers.get('content-type')).toBe('application/json');
    expect(await manifest.text()).toBe('{"version":"0.2.0"}');

    const bytes = Buffer.from([0, 1, 2, 255, 254]);
    await fetch(`${service.base()}/__updates/packages/p.bin`, { method: 'PUT', body: bytes });
    expect(Buffer.from(await (await fetch(`${service.base()}/updates/packages/p.bin`)).arrayBuffer())).toEqual(bytes);
    expect((await fetch(`${service.base()}/updates/packages/other.bin`)).status).toBe(404);

    await fetch(`${service.base()}/__updates`, { method: 'DELETE' });
    expect((await fetch(`${service.base()}/updates/linux-x86_64.json`)).status).toBe(204);
  });

  it('breaks a download off after the bytes asked for, having announced all of them', async () => {
    await fetch(`${service.base()}/__updates/packages/cut.bin?cut=1000`, { method: 'PUT', body: Buffer.alloc(200_000, 7) });
    const reply = await download(`${service.base()}/updates/packages/cut.bin`);
    expect(reply).toMatchObject({ status: 200, length: 200_000, complete: false });
    expect(reply.body.length).toBe(1000);
  });

  it('holds an answer back: a later request without delay is answered first', async () => {
    await fetch(`${service.base()}/__updates/slow.json?delay=300`, { method: 'PUT', body: '"slow"' });
    await fetch(`${service.base()}/__updates/fast.json`, { method: 'PUT', body: '"fast"' });
    const order: string[] = [];
    const get = (name: string) => fetch(`${service.base()}/updates/${name}`).then(async (r) => order.push(await r.json()));
    await Promise.all([get('slow.json'), get('fast.json')]);
    expect(order).toEqual(['fast', 'slow']);
  });

  it('holds a download after the bytes asked for until released, then sends the rest', async () => {
    const bytes = Buffer.alloc(100_000, 3);
    await fetch(`${service.base()}/__updates/packages/held.bin?hold=40000`, { method: 'PUT', body: bytes });
    let received = 0;
    let firstPart: () => void;
    const gotFirstPart = new Promise<void>((done) => (firstPart = done));
    const reply = new Promise<{ complete: boolean; length: number }>((resolve, reject) => {
      request(`${service.base()}/updates/packages/held.bin`, (res) => {
        res.on('data', (c: Buffer) => {
          received += c.length;
          if (received >= 40_000) firstPart();
        });
        res.on('end', () => resolve({ complete: true, length: received }));
      })
        .on('error', reject)
        .end();
    });
    await gotFirstPart;
    expect(received).toBe(40_000);
    await fetch(`${service.base()}/__updates/release`, { method: 'POST' });
    expect(await reply).toEqual({ complete: true, length: 100_000 });
  });
});
