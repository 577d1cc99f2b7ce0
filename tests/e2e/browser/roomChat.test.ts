import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { roomWideCases, targetedCases, type RoomWideAction, type TargetedAction } from '../../../devserver/src/rooms/adminCases.ts';
import type { Role } from '../../../devserver/src/rooms/roomStore.ts';
import { roomToken, startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';

interface FileView {
  name: string;
  mime: string;
  size: number;
  /** The length of the bytes held, when they are. */
  bytes?: number;
  loading?: boolean;
}
interface Line {
  id: string;
  key: string;
  name: string;
  text: string;
  own: boolean;
  system: boolean;
  progress?: number;
  file?: FileView;
}
type Forgery = 'otherKey' | 'truncated' | 'malformed' | 'plain';

// What the test reads of the page's controller (pages/roomController/main.ts).
interface ControllerPage {
  cid: string;
  warnings: string[];
  join(options: { invite?: string; title?: string; name: string; micOn: boolean; noise: boolean }): Promise<{
    invite: { room: string; secret: string };
  } | null>;
  view(): { myRole: string; messages: Line[]; peers: Array<{ identity: string; isLocal: boolean; canSpeak: boolean; canChat: boolean }> };
  call(op: string, ...args: unknown[]): Promise<unknown>;
  sendFile(size: number, name: string, marker: string): Promise<{ result: string; sha256: string }>;
  file(id: string): Promise<(FileView & { sha256: string | null; urlServesBytes: boolean }) | null>;
  uploadSfx(base64: string, label: string): Promise<string | null>;
  toggleMic(): Promise<void>;
  intruder: {
    join(url: string, token: string, secret: string): Promise<void>;
    sendChat(kind: Forgery, text: string): Promise<void>;
    sendFile(kind: Forgery): Promise<void>;
  };
}
// The page's window.room, as this test reads it; the type goes with the code run in the page.
type Paged = { room: ControllerPage };

let h: RoomHarness;

const messages = () => (window as unknown as Paged).room.view().messages;
const ownRow = () => (window as unknown as Paged).room.view().peers.find((p) => p.isLocal)!;

async function createRoom(name: string, title: string) {
  const page = await h.page(name);
  const result = await page.evaluate(([n, t]) => (window as unknown as Paged).room.join({ title: t, name: n!, micOn: true, noise: false }), [name, title]);
  assert.ok(result, `${name} created a room`);
  return { page, room: result.invite.room, code: `${result.invite.room}-${result.invite.secret}`, secret: result.invite.secret };
}

async function joinByCode(name: string, code: string): Promise<Page> {
  const page = await h.page(name);
  const result = await page.evaluate(([n, c]) => (window as unknown as Paged).room.join({ invite: c, name: n!, micOn: true, noise: false }), [name, code]);
  assert.ok(result, `${name} joined`);
  return page;
}

const call = (page: Page, op: string, ...args: unknown[]) => page.evaluate(([o, a]) => (window as unknown as Paged).room.call(o as string, ...(a as unknown[])), [op, args] as const);

/** Every byte string the service and its room server were given: request bodies and queries, base64 in them decoded, and what the room keeps. */
function everythingSeen(room: string): Buffer[] {
  const seen: Buffer[] = [];
  for (const entry of h.dev.log.all()) {
    for (const text of [entry.body, decodeURIComponent(entry.query)]) {
      seen.push(Buffer.from(text));
      for (const run of text.match(/[A-Za-z0-9+/]{16,}={0,2}/g) ?? []) seen.push(Buffer.from(run, 'base64'));
    }
  }
  const stored = h.dev.rooms.get(room)!;
  for (const line of stored.chat) seen.push(Buffer.from(line.payload, 'base64'));
  seen.push(...stored.files.values());
  return seen;
}

describe('room chat, files and administration in Chromium through the local room server', () => {
  before(async () => {
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
  });
  after(async () => {
    await h?.stop();
  });

  it('a text line and a 2 MiB file arrive and open, a late joiner loads both, and the service saw ciphertext only', async () => {
    h.dev.log.clear();
    const TEXT = 'meet at the old mill at nine';
    const MARKER = 'PLAINFILE-3c9d-';
    const { page: ada, room, code, secret } = await createRoom('ada', 'Chat');
    const bo = await joinByCode('bo', code);

    assert.equal(await call(ada, 'sendChat', TEXT), undefined);
    await untilInPage('bo reads the line', bo, messages, (lines) => lines.some((l) => l.text === TEXT && l.name === 'ada' && !l.own));

    const sent = await ada.evaluate(([m]) => (window as unknown as Paged).room.sendFile(2 * 1024 * 1024, 'notes.txt', m!), [MARKER]);
    assert.equal(sent.result, 'ok');
    const own = (await ada.evaluate(messages)).find((l) => l.file)!;
    assert.deepEqual([own.own, own.progress, own.file?.bytes], [true, undefined, 2 * 1024 * 1024], 'ada keeps her sent file, its progress done');
    const received = await untilInPage('bo receives the file', bo, messages, (lines) => lines.some((l) => l.file?.bytes !== undefined), 60_000);
    const line = received.find((l) => l.file)!;
    const opened = await bo.evaluate(([id]) => (window as unknown as Paged).room.file(id!), [line.id]);
    assert.deepEqual(opened, { name: 'notes.txt', mime: 'text/plain', size: 2 * 1024 * 1024, sha256: sent.sha256, urlServesBytes: true });
    assert.equal(line.name, 'ada');

    // The stored copies are written in the background.
    await untilInPage('the file is stored', ada, () => null, () => h.dev.rooms.get(room)!.files.size === 1);
    const cy = await joinByCode('cy', code);
    const history = await untilInPage('cy loads the history', cy, messages, (lines) => lines.some((l) => l.text === TEXT) && lines.some((l) => l.file));
    const stored = history.find((l) => l.file)!;
    assert.deepEqual(stored.file, { name: 'notes.txt', mime: 'text/plain', size: 2 * 1024 * 1024 }, 'the stored file comes without its bytes');
    assert.equal(history.find((l) => l.text === TEXT)!.name, 'ada');
    await call(cy, 'loadFile', stored.key);
    const fetched = await cy.evaluate(([id]) => (window as unknown as Paged).room.file(id!), [stored.id]);
    assert.deepEqual([fetched?.sha256, fetched?.urlServesBytes], [sent.sha256, true], 'cy fetches and opens the stored file');

    const logged = h.dev.log.all();
    assert.ok(logged.some((r) => r.method === 'DATA' && r.body.includes('streamChunk')), 'the room server carried the file stream');
    assert.ok(logged.some((r) => r.method === 'POST' && r.path === `/api/rooms/${room}/chat/file/${own.id}`), 'the service stored the file');
    for (const bytes of everythingSeen(room)) {
      for (const plain of [TEXT, MARKER, secret]) assert.ok(!bytes.includes(plain), `the service or room server saw "${plain}"`);
    }
    for (const p of [ada, bo, cy]) await p.close();
  });

  it('drops frames under another room\'s key, cut short or malformed with a warning, and the chat goes on', async () => {
    const { page: ada, room, code, secret } = await createRoom('dee', 'Guarded');
    const bo = await joinByCode('eli', code);
    const mal = await h.page('mal');
    const token = await roomToken(room, 'c-e2e-intruder', { name: 'intruder' });
    await mal.evaluate(([url, t, s]) => (window as unknown as Paged).room.intruder.join(url!, t!, s!), [h.url, token, secret]);
    await untilInPage('eli sees the intruder', bo, messages, (lines) => lines.some((l) => l.text === 'intruder ·joined'));

    for (const kind of ['otherKey', 'truncated', 'malformed', 'plain'] as const) {
      await mal.evaluate(([k]) => (window as unknown as Paged).room.intruder.sendChat(k as Forgery, 'forged words'), [kind]);
    }
    for (const kind of ['otherKey', 'truncated', 'malformed'] as const) await mal.evaluate(([k]) => (window as unknown as Paged).room.intruder.sendFile(k as Forgery), [kind]);
    await untilInPage('eli drops the three frames', bo, () => (window as unknown as Paged).room.warnings, (w) => w.filter((m) => m.startsWith('file receive failed')).length === 3);
    await call(ada, 'sendChat', 'still talking');
    const lines = await untilInPage('the chat goes on', bo, messages, (l) => l.some((m) => m.text === 'still talking'));

    const warnings = await bo.evaluate(() => (window as unknown as Paged).room.warnings);
    const count = (tag: string) => warnings.filter((w) => w.startsWith(tag)).length;
    assert.deepEqual([count('chat decrypt failed'), count('chat message malformed'), count('file receive failed')], [3, 1, 3], warnings.join('\n'));
    assert.deepEqual(lines.filter((l) => !l.system).map((l) => [l.name, l.text]), [['dee', 'still talking']], 'no forged line stays');
    for (const p of [ada, bo, mal]) await p.close();
  });

  it('administration answers by the table of roles through the controllers, and the room server enforces mute and chat-off', async () => {
    const { page: owner, room, code } = await createRoom('fin', 'Table');
    const admin = await joinByCode('gil', code);
    const member = await joinByCode('hal', code);
    const pages: Record<Role, Page> = { owner, admin, member };
    const cids: Record<Role, string> = { owner: 'c-e2e-fin', admin: 'c-e2e-gil', member: 'c-e2e-hal' };
    assert.equal(await call(owner, 'setAdmin', cids.admin, true), null);
    await untilInPage('gil becomes an admin', admin, () => (window as unknown as Paged).room.view().myRole, (r) => r === 'admin');
    assert.equal(await call(owner, 'setPersistent', true), null);

    // Acting on another participant; what would change who holds which role runs only where it is refused.
    const reversible = new Set<TargetedAction>(['mute', 'unmute', 'chatoff', 'chaton']);
    const targeted: Record<TargetedAction, (id: string) => [string, ...unknown[]]> = {
      kick: (id) => ['kick', id],
      mute: (id) => ['moderate', id, 'mute'],
      unmute: (id) => ['moderate', id, 'unmute'],
      chatoff: (id) => ['moderate', id, 'chatoff'],
      chaton: (id) => ['moderate', id, 'chaton'],
      ban: (id) => ['ban', id],
      grant: (id) => ['setAdmin', id, true],
      revoke: (id) => ['setAdmin', id, false],
    };
    const roomWide: Record<Exclude<RoomWideAction, 'sfx'>, [string, ...unknown[]]> = {
      rename: ['rename', 'Table'],
      persist: ['setPersistent', true],
      motd: ['setMotd', 'Hello'],
      unban: ['unban', 'c-e2e-nobody'],
    };
    const got: string[] = [];
    const want: string[] = [];
    for (const { action, actor, target, outcome } of targetedCases()) {
      if (actor === target || (!reversible.has(action) && outcome === null)) continue;
      const [op, ...args] = targeted[action](cids[target]);
      want.push(`${actor} ${action} ${target}: ${outcome}`);
      got.push(`${actor} ${action} ${target}: ${await call(pages[actor], op, ...args)}`);
    }
    for (const { action, actor, outcome } of roomWideCases()) {
      want.push(`${actor} ${action}: ${outcome}`);
      const answer = action === 'sfx'
        ? await pages[actor].evaluate(() => (window as unknown as Paged).room.uploadSfx(btoa('ID3\u0003'), 'Boop'))
        : await call(pages[actor], ...roomWide[action]);
      got.push(`${actor} ${action}: ${answer}`);
    }
    assert.deepEqual(got, want);

    // The member is muted: the room server takes its microphone and refuses it again.
    const audioOf = () => h.dev.rtc.admin.listParticipants(room);
    const memberAudio = () => {
      const list = audioOf();
      return list.ok ? list.value.find((p) => p.identity === cids.member)!.tracks.filter((t) => t.kind === 'audio').length : -1;
    };
    await untilInPage('hal publishes his microphone', member, () => null, () => memberAudio() === 1);
    assert.equal(await call(owner, 'moderate', cids.member, 'mute'), null);
    await untilInPage('hal learns he may not speak', member, ownRow, (row) => !row.canSpeak);
    await untilInPage('the room server took hal\'s microphone', member, () => null, () => memberAudio() === 0);
    // Each toggle resolves once the room server has answered its step of the microphone.
    await member.evaluate(() => (window as unknown as Paged).room.toggleMic());
    await member.evaluate(() => (window as unknown as Paged).room.toggleMic());
    assert.equal(memberAudio(), 0, 'hal cannot publish again');

    // Chat off: nothing the member sends reaches anyone or the stored chat.
    assert.equal(await call(owner, 'moderate', cids.member, 'chatoff'), null);
    await untilInPage('hal learns he may not chat', member, ownRow, (row) => !row.canChat);
    const since = Date.now();
    await call(member, 'sendChat', 'silenced words');
    await call(admin, 'sendChat', 'after the silence');
    await untilInPage('fin reads gil', owner, messages, (l) => l.some((m) => m.text === 'after the silence'));
    // Allowed again, hal's next line travels the same ordered channel: fin reads it after anything
    // of his the room server let through before.
    const allowedAt = Date.now();
    assert.equal(await call(owner, 'moderate', cids.member, 'chaton'), null);
    await untilInPage('hal learns he may chat again', member, ownRow, (row) => row.canChat);
    await call(member, 'sendChat', 'allowed again');
    await untilInPage('fin reads hal again', owner, messages, (l) => l.some((m) => m.text === 'allowed again'));
    assert.ok(!(await owner.evaluate(messages)).some((m) => m.text === 'silenced words'), 'fin never read hal while silenced');
    assert.equal(h.dev.rooms.get(room)!.chat.filter((l) => l.fromId === cids.member).length, 1, 'of hal only the line allowed again was stored');
    const carried = h.dev.log.all().filter((r) => r.method === 'DATA' && r.at >= since && r.at < allowedAt && r.query.includes(`identity=${cids.member}`));
    assert.deepEqual(carried, [], 'the room server carried nothing of hal while silenced');
    for (const p of [owner, admin, member]) await p.close();
  });
});
