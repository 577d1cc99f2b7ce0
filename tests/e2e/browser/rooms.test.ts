import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { PATIENCE_MS } from '../lib/patience.ts';
import { roomToken, startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';

const AUDIBLE = 0.01;

let h: RoomHarness;

async function joined(name: string, room: string, opts: { key?: string; metadata?: string } = {}): Promise<Page> {
  const page = await h.page(name);
  const token = await roomToken(room, name, { metadata: opts.metadata });
  await page.evaluate(([u, t, k]) => window.lk.join(u!, t!, k), [h.url, token, opts.key] as const);
  return page;
}

const events = () => window.lk.events;
const has = (line: string) => (list: string[]) => list.includes(line);
const peak = (page: Page, from: string, ms = 1200) => page.evaluate(([f, m]) => window.lk.audioPeak(f!, Number(m)), [from, String(ms)]);

/** Measures until the page hears `from` (or, with `heard` false, no longer does): media starts and stops late on a busy machine. */
async function hears(page: Page, from: string, heard: boolean, what: string, ms = PATIENCE_MS): Promise<void> {
  const end = Date.now() + ms;
  let last: number;
  do {
    last = await peak(page, from);
    if (last > AUDIBLE === heard) return;
  } while (Date.now() < end);
  assert.fail(`${what}: peak still ${last}`);
}

describe('room server with the real livekit-client in Chromium', () => {
  before(async () => {
    h = await startRoomHarness();
  });
  after(async () => {
    await h?.stop();
  });

  it('carries audio, mute, data, files, a late joiner and a leave between pages', async () => {
    const alice = await joined('alice', 'talk');
    const bob = await joined('bob', 'talk');
    assert.deepEqual(await bob.evaluate(() => window.lk.remotes()), ['alice']);
    await untilInPage('alice sees bob', alice, events, has('joined bob'));

    await alice.evaluate(() => window.lk.mic(true));
    await untilInPage('bob subscribes', bob, events, has('subscribed alice microphone'));
    await hears(bob, 'alice', true, 'bob hears alice');
    await untilInPage('alice is an active speaker', bob, events, (e) => e.some((l) => l.startsWith('speakers alice')));

    await alice.evaluate(() => window.lk.muteMic(true));
    await untilInPage('bob sees the mute', bob, events, has('muted alice microphone'));
    await hears(bob, 'alice', false, 'silence once alice muted');
    await alice.evaluate(() => window.lk.muteMic(false));

    await bob.evaluate(() => window.lk.send('to everyone', 'tw.chat'));
    await bob.evaluate(() => window.lk.send('only alice', 'tw.state', ['alice']));
    const sent = await alice.evaluate(() => window.lk.sendFile(300 * 1024));
    const got = await untilInPage('alice gets both messages', alice, () => window.lk.data, (d) => d.length === 2);
    assert.deepEqual(got, [
      { topic: 'tw.chat', from: 'bob', text: 'to everyone' },
      { topic: 'tw.state', from: 'bob', text: 'only alice' },
    ]);
    const files = await untilInPage('bob gets the file', bob, () => window.lk.files, (f) => f.length === 1);
    assert.deepEqual(files, [{ from: 'alice', topic: 'test.file', size: 300 * 1024, sha256: sent }]);

    const carol = await h.page('carol');
    const token = await roomToken('talk', 'carol');
    const ms = await carol.evaluate(([u, t]) => window.lk.joinToFirstAudio(u!, t!, 'alice', 30_000), [h.url, token]);
    assert.ok(ms > 0, 'the late joiner hears alice');
    console.log(`join-to-first-audio on loopback: ${Math.round(ms)} ms`);
    assert.deepEqual(await carol.evaluate(() => window.lk.data), [], 'a message for alice alone never reached carol');

    await carol.evaluate(() => window.lk.leave());
    await untilInPage('alice sees carol leave', alice, events, has('left carol'));
    for (const p of [alice, bob, carol]) await p.close();
  });

  it('keeps a participant, its media and its data across a resumed signal connection', async () => {
    const alice = await joined('alice', 'resumed');
    const bob = await joined('bob', 'resumed');
    await alice.evaluate(() => window.lk.mic(true));
    await bob.evaluate(() => window.lk.mic(true));
    await hears(bob, 'alice', true, 'bob hears alice before');
    const sid = await alice.evaluate(() => window.lk.sid());

    await alice.evaluate(() => window.lk.dropSignal());
    await untilInPage('alice resumes', alice, events, has('reconnected'));
    assert.equal(await alice.evaluate(() => window.lk.sid()), sid, 'the same participant');
    await hears(bob, 'alice', true, 'bob still hears alice');
    await hears(alice, 'bob', true, 'alice still hears bob');
    await alice.evaluate(() => window.lk.send('after the resume', 'tw.chat'));
    await untilInPage('bob gets a message sent after it', bob, () => window.lk.data, (d) => d.some((m) => m.text === 'after the resume'));
    assert.ok(!(await bob.evaluate(events)).includes('left alice'), 'bob never saw alice leave');
    assert.ok(!(await alice.evaluate(events)).some((e) => e.startsWith('disconnected')), 'alice never disconnected');
    for (const p of [alice, bob]) await p.close();
  });

  it('pushes server-side metadata, permission changes and a kick to the clients', async () => {
    const owner = await joined('owner', 'moderated');
    const guest = await joined('guest', 'moderated', { metadata: '{"role":"member"}' });
    await guest.evaluate(() => window.lk.mic(true));
    await untilInPage('owner hears the guest', owner, events, has('subscribed guest microphone'));
    const admin = h.dev.rtc.admin;

    assert.deepEqual(admin.updateRoomMetadata('moderated', '{"title":"Den"}'), { ok: true, value: null });
    assert.deepEqual(admin.updateParticipant('moderated', 'guest', { metadata: '{"role":"admin"}' }), { ok: true, value: null });
    for (const p of [owner, guest]) {
      await untilInPage('room metadata arrives', p, events, has('room metadata {"title":"Den"}'));
      await untilInPage('participant metadata arrives', p, events, has('metadata guest {"role":"admin"}'));
    }

    admin.updateParticipant('moderated', 'guest', { permission: { canPublish: false, canPublishData: false } });
    await untilInPage('the guest stops publishing', guest, events, has('local unpublished microphone'));
    await untilInPage('the owner sees the track go', owner, events, has('unpublished guest microphone'));
    await untilInPage('the owner sees the permissions', owner, events, has('permissions guest publish=false data=false'));
    assert.equal(await guest.evaluate(() => window.lk.canPublish()), false);
    assert.deepEqual(await guest.evaluate(() => window.lk.publishedSources()), []);
    const listed = admin.listParticipants('moderated');
    assert.deepEqual(listed.ok && listed.value.map((p) => [p.identity, p.canPublish, p.tracks.length]), [
      ['owner', true, 0],
      ['guest', false, 0],
    ]);
    await guest.evaluate(() => window.lk.send('blocked', 'tw.chat'));
    await owner.evaluate(() => window.lk.send('still allowed', 'tw.chat'));
    await untilInPage('the guest still receives', guest, () => window.lk.data, (d) => d.length === 1);
    assert.deepEqual(await owner.evaluate(() => window.lk.data), [], 'data from a chat-blocked guest is dropped');

    assert.deepEqual(admin.removeParticipant('moderated', 'guest'), { ok: true, value: null });
    await untilInPage('the guest learns it was removed', guest, events, has('disconnected PARTICIPANT_REMOVED'));
    await untilInPage('the owner sees the guest removed', owner, events, has('left guest'));
    assert.deepEqual(admin.removeParticipant('moderated', 'guest'), { ok: false, error: 'participant_not_found' });
    for (const p of [owner, guest]) await p.close();
  });

  it('forwards end-to-end encrypted audio it cannot read', async () => {
    const key = 'shared-room-key-7f3a';
    await h.dev.log.clear();
    const speaker = await joined('speaker', 'sealed', { key });
    const friend = await joined('friend', 'sealed', { key });
    const stranger = await joined('stranger', 'sealed', { key: 'some-other-key' });
    await speaker.evaluate(() => window.lk.mic(true));
    for (const p of [friend, stranger]) await untilInPage('subscribed', p, events, has('subscribed speaker microphone'));
    await hears(friend, 'speaker', true, 'the same key plays');
    await untilInPage('the wrong key reports a failure', stranger, events, (e) => e.some((l) => l.startsWith('encryption error')));
    assert.ok((await peak(stranger, 'speaker')) < AUDIBLE, 'the wrong key hears nothing');
    const seen = JSON.stringify(h.dev.log.all());
    assert.ok(seen.includes('"SIGNAL"'), 'the signalling was recorded');
    assert.ok(!seen.includes(key), 'the server never saw the key');
    for (const p of [speaker, friend, stranger]) await p.close();
  });

  it('carries data both ways through and after a flood of chat lines, and drops nobody', async () => {
    const alice = await joined('alice', 'flood');
    const bob = await joined('bob', 'flood');
    const carol = await joined('carol', 'flood');
    for (const p of [alice, bob, carol]) await p.evaluate(() => window.lk.mic(true));
    for (const p of [alice, bob]) await untilInPage('all three are in', p, events, has('joined carol'));

    // 3,000 lines the size of sealed chat lines, as fast as the client takes them.
    await alice.evaluate(() => Promise.all(Array.from({ length: 3000 }, (_, i) => window.lk.send(`${i} ${'x'.repeat(400)}`, 'tw.chat'))));
    await carol.evaluate(() => window.lk.send('carol meanwhile', 'tw.chat'));
    await alice.evaluate(() => window.lk.send('alice after', 'tw.chat'));
    await bob.evaluate(() => window.lk.send('bob after', 'tw.chat'));
    const talk = () => window.lk.data.map((d) => d.text).filter((t) => !/^\d+ x/.test(t));
    const got = (...lines: string[]) => (texts: string[]) => lines.every((l) => texts.includes(l));
    await untilInPage('bob gets the lines after the flood', bob, talk, got('carol meanwhile', 'alice after'));
    await untilInPage('alice gets the lines after the flood', alice, talk, got('carol meanwhile', 'bob after'));
    for (const p of [alice, bob]) {
      await untilInPage('the channel sent everything', p, () => window.lk.reliableChannel(), (c) => c?.state === 'open' && c.buffered === 0);
    }
    // The lines above came after the flood: had anyone's connection dropped, it would show by now.
    for (const p of [alice, bob, carol]) {
      const lost = (await p.evaluate(events)).filter((e) => e === 'reconnected' || e.startsWith('left') || e.startsWith('disconnected'));
      assert.deepEqual(lost, [], 'nobody lost the connection');
    }
    for (const p of [alice, bob, carol]) await p.close();
  });

  it('lets everyone in a full room hear a newcomer who takes the place of one who left', async () => {
    // Sealed media, as the app sends it: a receiver set up for one sender's frames decodes nobody else's.
    const key = 'shared-room-key-2c91';
    const first = ['ann', 'ben', 'cem', 'dot', 'eda', 'fox'];
    const six: Page[] = [];
    for (const name of first) six.push(await joined(name, 'full', { key }));
    for (const p of six) await p.evaluate(() => window.lk.mic(true));
    for (const p of six) await untilInPage('everyone hears the five others', p, events, (e) => e.filter((l) => l.startsWith('subscribed')).length === 5);
    // The last to come leaves: everyone else had its track on a receiving section added for it.
    const stayers = six.slice(0, 5);
    await six[5]!.evaluate(() => window.lk.leave());
    for (const p of stayers) await untilInPage('the others see fox leave', p, events, has('left fox'));

    const newcomer = await joined('gus', 'full', { key });
    await newcomer.evaluate(() => window.lk.mic(true));
    for (const [i, p] of stayers.entries()) {
      await untilInPage(`${first[i]} subscribes to gus`, p, events, has('subscribed gus microphone'));
      await hears(p, 'gus', true, `${first[i]} hears gus`);
    }
    for (const p of [...six, newcomer]) await p.close();
  });

  it('shows a screen share to a late joiner', async () => {
    const presenter = await joined('presenter', 'screens');
    const early = await joined('early', 'screens');
    await presenter.evaluate(() => window.lk.shareScreen());
    // Someone already there receives the share: whoever joins from now on is late for it.
    await untilInPage('the share reached one who was there', early, events, has('subscribed presenter screen_share'));
    const late = await joined('late', 'screens');
    const frame = await late.evaluate(() => window.lk.screenFrame('presenter', 120_000));
    assert.ok(frame && frame.width > 0 && frame.height > 0, `a decoded frame arrives: ${JSON.stringify(frame)}`);
    for (const p of [presenter, early, late]) await p.close();
  });

  it('refuses bad and expired tokens and drops a closed page', async () => {
    const page = await h.page('probe');
    const refused = (token: string) => page.evaluate(([u, t]) => window.lk.refused(u!, t!), [h.url, token]);
    assert.match(await refused(await roomToken('gate', 'x', { secret: 'not-the-room-secret-not-the-room-secret' })), /status=401/);
    assert.match(await refused(await roomToken('gate', 'x', { ttl: -60 })), /status=401/);

    const stay = await joined('stay', 'gate');
    const gone = await joined('gone', 'gate');
    await untilInPage('both present', stay, events, has('joined gone'));
    await gone.close();
    await untilInPage('the closed page is removed', stay, events, has('left gone'));
    for (const p of [page, stay]) await p.close();
  });
});
