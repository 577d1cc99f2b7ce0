import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { DEV_PORT } from '../lib/paths.ts';
import { openWithWebModules } from '../lib/webModules.ts';

const PAGE_ENTRY = fileURLToPath(new URL('./pages/roomService.ts', import.meta.url));

const CHAT_TEXT = 'plaintext only the room may read';
const FILE_TEXT = 'file body only the room may read';

describe('room service from Chromium', () => {
  const suite = useDevserverAndBrowser();

  it('creates a room and gets a token with the proof and client id; the service never sees the secret', async () => {
    const page = await suite.browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await openWithWebModules(page, suite.dev.web, PAGE_ENTRY, 'roomServicePage');
    await suite.dev.clearLog();

    const run = await page.evaluate(
      ([chat, file]) => (window as any).roomServicePage.openAndStore(chat, file),
      [CHAT_TEXT, FILE_TEXT],
    );

    assert.equal(run.proof, createHash('sha256').update(`parlune-proof-v1:${run.secret}`).digest('hex'));
    assert.match(run.code, /^[A-Z0-9]{6}$/);
    assert.equal(run.reply.url, `ws://127.0.0.1:${DEV_PORT}`);
    assert.equal(run.reply.role, 'owner');
    assert.equal(run.reply.title, 'E2E room');
    assert.match(run.reply.token, /^[\w-]+\.[\w-]+\.[\w-]+$/);
    assert.deepEqual(run.refused, { code: 'bad_secret', status: 403 });
    assert.match(run.cid, /^c-[0-9a-z]{12}$/);
    assert.equal(run.storedCid, run.cid);
    assert.deepEqual(run.kinds, ['text', 'file']);
    assert.equal(run.lineText, CHAT_TEXT);
    assert.equal(run.fileText, FILE_TEXT);
    assert.equal(run.fileName, 'note.txt');
    assert.deepEqual(run.missing, { code: 'not_found', status: 404 });

    const log = await suite.dev.log();
    const create = log.find((r) => r.method === 'POST' && r.path === '/api/rooms');
    const token = log.find((r) => r.method === 'POST' && r.path === '/api/token');
    assert.deepEqual(JSON.parse(create!.body), { title: 'E2E room', proof: run.proof, cid: run.cid, session: null });
    assert.deepEqual(JSON.parse(token!.body), { room: run.code, proof: run.proof, name: 'Ada', title: 'E2E room', cid: run.cid, session: null });
    assert.equal(token!.headers.origin, new URL(suite.dev.web).origin);
    const everything = JSON.stringify(log);
    assert.ok(everything.includes(run.proof));
    for (const secretThing of [run.secret, CHAT_TEXT, FILE_TEXT]) assert.ok(!everything.includes(secretThing), `log holds ${secretThing}`);
    assert.deepEqual(errors, []);
  });
});
