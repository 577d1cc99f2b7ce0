import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import '../lib/controllerPage.ts';
import { startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';

let h: RoomHarness;

const lines = () => window.room.view().messages.map((m) => m.text);
const status = () => window.room.view().status;
const has = (line: string) => (list: string[]) => list.includes(line);
/** Remote audio the controller attached, every element playing. */
const hearing = (count: number) => (audio: boolean[]) => audio.length === count && audio.every(Boolean);

async function createRoom(name: string, title: string) {
  const page = await h.page(name);
  const result = await page.evaluate(([n, t]) => window.room.join({ title: t, name: n!, micOn: true, noise: false }), [name, title]);
  assert.ok(result, `${name} created a room: ${JSON.stringify(await page.evaluate(() => window.room.view()))}`);
  return { page, code: `${result.invite.room}-${result.invite.secret}`, secret: result.invite.secret };
}

async function joinByCode(name: string, code: string): Promise<Page> {
  const page = await h.page(name);
  const result = await page.evaluate(([n, c]) => window.room.join({ invite: c, title: 'Game room', name: n!, micOn: true, noise: false }), [name, code]);
  assert.ok(result, `${name} joined: ${JSON.stringify(await page.evaluate(() => window.room.view()))}`);
  return page;
}

describe('the room controller in Chromium against the devserver and its room server', () => {
  before(async () => {
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
  });
  after(async () => {
    await h?.stop();
  });

  it('two pages join by invite code, hear each other, and one sees the other leave', async () => {
    h.dev.log.clear();
    const { page: ada, code, secret } = await createRoom('ada', 'Den');
    const bo = await joinByCode('bo', code);

    for (const [page, role] of [[ada, 'owner'], [bo, 'member']] as const) {
      const view = await page.evaluate(() => window.room.view());
      assert.deepEqual([view.status, view.title, view.encrypted, view.myRole, view.error], ['connected', 'Den', true, role, null]);
    }
    await untilInPage('ada sees bo arrive', ada, lines, has('bo ·joined'));
    await untilInPage('ada plays bo', ada, () => window.room.audio(), hearing(1));
    await untilInPage('bo plays ada', bo, () => window.room.audio(), hearing(1));

    await bo.evaluate(() => window.room.leave());
    assert.equal(await bo.evaluate(status), 'idle');
    await untilInPage('ada sees bo leave', ada, lines, has('bo ·left'));
    await untilInPage('bo\'s audio is gone', ada, () => window.room.audio(), hearing(0));
    assert.deepEqual(await ada.evaluate(() => window.room.played), ['join', 'leave']);

    const logged = JSON.stringify(h.dev.log.all());
    assert.ok(logged.includes('/api/token') && logged.includes('"SIGNAL"'), 'the service and the room server were reached');
    assert.ok(!logged.includes(secret), 'no request carried the room secret');
    for (const p of [ada, bo]) await p.close();
  });

  it('publishes the microphone through the voice processor: the other page sees it speak, then muted', async () => {
    h.dev.log.clear();
    const eve = await h.page('eve');
    const created = await eve.evaluate(() => window.room.join({ title: 'Studio', name: 'eve', micOn: false, noise: true }));
    assert.ok(created);
    const fay = await joinByCode('fay', `${created.invite.room}-${created.invite.secret}`);
    const eveId = await eve.evaluate(() => window.room.view().peers[0]!.identity);
    const eveRow = () => window.room.view().peers;
    const rowOf = (id: string) => (peers: Awaited<ReturnType<typeof eveRow>>) => peers.find((p) => p.identity === id);
    await untilInPage('fay sees eve join with her microphone off', fay, eveRow, (peers) => rowOf(eveId)(peers)?.micOn === false);

    // The first switch-on publishes the microphone, with noise suppression, through the voice processor.
    await eve.evaluate(() => window.room.toggleMic());
    await untilInPage('fay sees eve speaking', fay, eveRow, (peers) => rowOf(eveId)(peers)?.speaking === true);
    await untilInPage('eve\'s own meter shows her speaking', eve, eveRow, (peers) => peers[0]!.speaking);
    // Eve broadcasts the round trip she measures; fay shows it in eve's row.
    await untilInPage('fay shows eve\'s round trip', fay, eveRow, (peers) => typeof rowOf(eveId)(peers)?.rtt === 'number');

    await eve.evaluate(() => window.room.toggleMic());
    await untilInPage('fay sees eve muted', fay, eveRow, (peers) => rowOf(eveId)(peers)?.micOn === false);
    await untilInPage('eve falls silent', fay, eveRow, (peers) => rowOf(eveId)(peers)?.speaking === false);

    const reports = h.dev.log.all().filter((r) => r.path === '/api/report').map((r) => JSON.parse(r.body).message);
    assert.deepEqual(reports, [], 'the microphone and its processor went up without a failure');
    for (const p of [eve, fay]) await p.close();
  });

  it('a screen share reaches the other page as a video track', async () => {
    const { page: gus, code } = await createRoom('gus', 'Screens');
    const hal = await joinByCode('hal', code);
    await gus.evaluate(() => window.room.toggleShare());
    const own = await gus.evaluate(() => window.room.view().shares);
    assert.deepEqual(own.map((t) => [t.isLocal, t.kind]), [[true, 'video']], 'gus sees his own tile');
    const frame = await hal.evaluate(() => window.room.shareFrame(30_000));
    assert.ok(frame && frame.width > 0 && frame.height > 0, `hal decodes a frame: ${JSON.stringify(frame)}`);
    const tiles = await hal.evaluate(() => window.room.view().shares);
    assert.deepEqual(tiles.map((t) => [t.isLocal, t.kind]), [[false, 'video']]);

    await gus.evaluate(() => window.room.toggleShare());
    await untilInPage('the tile goes when the share ends', hal, () => window.room.view().shares, (t) => t.length === 0);
    for (const p of [gus, hal]) await p.close();
  });

  it('rejoins by itself when the room server drops the connection, and the room comes back', async () => {
    const { page: cy, code } = await createRoom('cy', 'Lounge');
    const di = await joinByCode('di', code);
    await untilInPage('cy plays di', cy, () => window.room.audio(), hearing(1));
    h.dev.log.clear();

    h.dev.rtc.dropAll();
    for (const p of [cy, di]) await untilInPage('the drop is noticed', p, status, (s) => s === 'reconnecting');
    for (const p of [cy, di]) await untilInPage('the rejoin succeeds', p, status, (s) => s === 'connected', 60_000);
    for (const p of [cy, di]) await untilInPage('audio flows again', p, () => window.room.audio(), hearing(1));
    const view = await cy.evaluate(() => window.room.view());
    assert.deepEqual([view.title, view.encrypted, view.error], ['Lounge', true, null]);

    const requests = h.dev.log.all();
    const tokens = requests.filter((r) => r.path === '/api/token').map((r) => JSON.parse(r.body));
    const askers = tokens.filter((t) => t.room === code.slice(0, 6)).map((t) => t.cid).sort();
    assert.deepEqual(askers, ['c-e2e-cy', 'c-e2e-di'], 'each page asked for a new token');
    const reports = requests.filter((r) => r.path === '/api/report').map((r) => JSON.parse(r.body).message);
    assert.ok(reports.some((m: string) => /^disconnected \(\d+\), auto-rejoin$/.test(m)), `reported: ${JSON.stringify(reports)}`);
    for (const p of [cy, di]) await p.close();
  });
});
