import { type AddressInfo } from 'node:net';
import { TokenVerifier } from 'livekit-server-sdk';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ROOM_API_KEY, ROOM_API_SECRET } from '../roomKeys.ts';
import { createDevServer, type DevServer } from '../server.ts';
import { roomWideCases, targetedCases, type RoomWideAction, type TargetedAction } from './adminCases.ts';
import type { Role, RoomChange } from './roomStore.ts';

let dev: DevServer;
let base: string;
const changes: RoomChange[] = [];

beforeAll(async () => {
  dev = createDevServer();
  await new Promise<void>((ok) => dev.server.listen(0, '127.0.0.1', ok));
  base = `http://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
  dev.rooms.changes.on('change', (c) => changes.push(c));
});
afterAll(() => {
  dev.server.closeAllConnections();
  dev.server.close();
});
beforeEach(() => {
  changes.length = 0;
});

async function call(method: string, path: string, body?: unknown, token?: string, at = base) {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(at + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, json: (await res.json().catch(() => null)) as Record<string, any> };
}

const PROOF = 'a'.repeat(64);
const cid = (n: string) => `c-test${n.padStart(8, '0')}`;

/** A new room owned by cid('owner'), with tokens for the names given. */
async function roomWith(...names: string[]) {
  const { json } = await call('POST', '/api/rooms', { title: 'Game room', proof: PROOF, cid: cid('owner'), session: null });
  const code = json.code as string;
  const tokens: Record<string, string> = {};
  for (const name of ['owner', ...names]) {
    const reply = await call('POST', '/api/token', { room: code, proof: PROOF, name, cid: cid(name), session: null });
    tokens[name] = reply.json.token;
  }
  return { code, tokens, room: dev.rooms.get(code)! };
}

describe('room creation and tokens', () => {
  it('issues a room code and a LiveKit token naming the room, identity and roles', async () => {
    const created = await call('POST', '/api/rooms', { title: '  Ada  ', proof: PROOF, cid: cid('ada'), session: null });
    expect(created.status).toBe(200);
    expect(created.json.code).toMatch(/^[A-HJ-NP-Z2-9]{6}$/);
    const reply = await call('POST', '/api/token', { room: created.json.code, proof: PROOF, name: 'Ada', title: 'x', cid: cid('ada'), session: null });
    expect(reply.status).toBe(200);
    expect(reply.json).toMatchObject({
      url: base.replace('http', 'ws'), role: 'owner', title: 'Ada', persistent: false, persistentUntil: null,
      max: 6, motd: '', audio: { bitrate: 64_000 }, sfx: [],
      share: { width: 1920, height: 1080, fps: 30, bitrate: 4_000_000, audio: true },
    });
    const claims = await new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET).verify(reply.json.token);
    expect(claims).toMatchObject({ sub: cid('ada'), name: 'Ada', video: { roomJoin: true, room: created.json.code, canPublish: true, canPublishData: true } });
    expect(JSON.parse(claims.metadata!)).toEqual({ role: 'owner', cid: cid('ada') });
    expect(JSON.parse(claims.roomConfig!.metadata)).toEqual({ title: 'Ada', persistent: false });

    const guest = await call('POST', '/api/token', { room: created.json.code, proof: PROOF, name: 'Bo', cid: cid('bo'), session: null });
    expect(guest.json.role).toBe('member');
  });

  it('hands out the share settings it was started with', async () => {
    const small = createDevServer({ share: { width: 640, height: 360, fps: 5, bitrate: 4_000_000, audio: true } });
    await new Promise<void>((ok) => small.server.listen(0, '127.0.0.1', ok));
    try {
      const at = `http://127.0.0.1:${(small.server.address() as AddressInfo).port}`;
      const created = await call('POST', '/api/rooms', { title: 'Game room', proof: PROOF, cid: cid('ada'), session: null }, undefined, at);
      const reply = await call('POST', '/api/token', { room: created.json.code, proof: PROOF, name: 'Ada', cid: cid('ada'), session: null }, undefined, at);
      expect(reply.json.share).toEqual({ width: 640, height: 360, fps: 5, bitrate: 4_000_000, audio: true });
    } finally {
      small.server.closeAllConnections();
      small.server.close();
    }
  });

  it.each([
    ['an unknown room', { room: 'ZZZZZZ' }, 404, 'not_found'],
    ['a wrong proof', { proof: 'b'.repeat(64) }, 403, 'bad_secret'],
    ['a malformed client id', { cid: 'BAD' }, 400, 'bad_request'],
    ['no room', { room: 5 }, 400, 'bad_request'],
  ])('refuses a token for %s', async (_name, change, status, error) => {
    const { code } = await roomWith();
    const reply = await call('POST', '/api/token', { room: code, proof: PROOF, name: 'x', cid: cid('x'), session: null, ...change });
    expect([reply.status, reply.json]).toEqual([status, { error }]);
  });

  it.each([
    ['a proof that is not a digest', { proof: 'secret' }],
    ['a missing client id', { cid: undefined }],
    ['a body that is not JSON', null],
  ])('refuses to create a room with %s', async (_name, change) => {
    const body = change && { title: 't', proof: PROOF, cid: cid('a'), ...change };
    const res = await fetch(`${base}/api/rooms`, { method: 'POST', body: body ? JSON.stringify(body) : '{not json' });
    expect(res.status).toBe(400);
  });

  it('refuses a seventh participant of a small room, but not a rejoin', async () => {
    const { code } = await roomWith();
    for (let i = 0; i < 6; i++) dev.rooms.participantJoined(code, cid(`p${i}`));
    const token = (who: string) => call('POST', '/api/token', { room: code, proof: PROOF, name: who, cid: cid(who), session: null });
    expect((await token('late')).json).toEqual({ error: 'full' });
    expect((await token('p3')).status).toBe(200);
    dev.rooms.participantLeft(code, cid('p0'));
    expect((await token('late')).status).toBe(200);
  });
});

describe('room-scoped calls', () => {
  it.each([
    ['no bearer', () => undefined, 401, 'unauthorized'],
    ['a token of another room', async () => (await roomWith()).tokens.owner, 401, 'unauthorized'],
    ['a forged token', async () => 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl', 401, 'unauthorized'],
  ])('refuse %s', async (_name, token, status, error) => {
    const { code } = await roomWith();
    const reply = await call('GET', `/api/rooms/${code}/chat`, undefined, await token());
    expect([reply.status, reply.json]).toEqual([status, { error }]);
  });

  it('answer an unknown room with not_found', async () => {
    expect((await call('GET', '/api/rooms/NOROOM/chat')).json).toEqual({ error: 'not_found' });
  });
});

describe('administration', () => {
  // Who may kick whom: the owner acts on admins and members, an admin on members only.
  it.each([
    ['owner', 'member', 200],
    ['owner', 'admin', 200],
    ['admin', 'member', 200],
    ['admin', 'admin2', 403],
    ['admin', 'owner', 403],
    ['member', 'member2', 403],
    ['member', 'owner', 403],
  ])('%s kicking %s: %i', async (actor, target, status) => {
    const { code, tokens, room } = await roomWith('admin', 'admin2', 'member', 'member2');
    room.admins.add(cid('admin')).add(cid('admin2'));
    const reply = await call('POST', `/api/rooms/${code}/kick`, { identity: cid(target) }, tokens[actor]);
    expect(reply.status).toBe(status);
    expect(changes).toEqual(status === 200 ? [{ type: 'remove', room: code, identity: cid(target) }] : []);
  });

  it('moderation changes the grants of new tokens and tells the room server', async () => {
    const { code, tokens } = await roomWith('member');
    expect((await call('POST', `/api/rooms/${code}/moderate`, { identity: cid('member'), what: 'mute' }, tokens.owner)).status).toBe(200);
    expect((await call('POST', `/api/rooms/${code}/moderate`, { identity: cid('member'), what: 'chatoff' }, tokens.owner)).status).toBe(200);
    expect((await call('POST', `/api/rooms/${code}/moderate`, { identity: cid('member'), what: 'shout' }, tokens.owner)).status).toBe(400);
    expect((await call('POST', `/api/rooms/${code}/moderate`, { identity: cid('nobody'), what: 'mute' }, tokens.owner)).status).toBe(404);
    expect(changes.at(-1)).toEqual({ type: 'permissions', room: code, identity: cid('member'), canPublish: false, canPublishData: false });
    const again = await call('POST', '/api/token', { room: code, proof: PROOF, name: 'member', cid: cid('member'), session: null });
    const claims = await new TokenVerifier(ROOM_API_KEY, ROOM_API_SECRET).verify(again.json.token);
    expect(claims.video).toMatchObject({ canPublish: false, canPublishData: false });
    // Chat off also closes the stored chat.
    expect((await call('POST', `/api/rooms/${code}/chat`, { id: 'a-1', ts: 1, body: 'AAAA', name: 'm' }, tokens.member)).json).toEqual({ error: 'forbidden' });
  });

  it('an admin may raise a member but only the owner takes the role away', async () => {
    const { code, tokens } = await roomWith('admin', 'member');
    const setAdmin = (who: string, target: string, admin: boolean) =>
      call('POST', `/api/rooms/${code}/admins`, { cid: cid(target), admin }, tokens[who]);
    expect((await setAdmin('member', 'member', true)).status).toBe(403);
    expect((await setAdmin('owner', 'admin', true)).status).toBe(200);
    expect((await setAdmin('admin', 'member', true)).status).toBe(200);
    expect((await setAdmin('admin', 'member', false)).status).toBe(403);
    expect((await setAdmin('owner', 'owner', false)).status).toBe(403);
    expect((await setAdmin('owner', 'member', false)).status).toBe(200);
    expect(changes.map((c) => c.type === 'participantMetadata' && JSON.parse(c.metadata).role)).toEqual(['admin', 'admin', 'member']);
  });

  it('renames, and only the owner turns persistence on, which opens the message of the day and bans', async () => {
    const { code, tokens } = await roomWith('admin', 'member');
    dev.rooms.get(code)!.admins.add(cid('admin'));
    expect((await call('POST', `/api/rooms/${code}/rename`, { title: ' New ' }, tokens.admin)).status).toBe(200);
    expect((await call('POST', `/api/rooms/${code}/rename`, { title: 'x' }, tokens.member)).json).toEqual({ error: 'forbidden' });
    expect((await call('POST', `/api/rooms/${code}/motd`, { text: 'hi' }, tokens.admin)).json).toEqual({ error: 'persistent_required' });
    expect((await call('POST', `/api/rooms/${code}/ban`, { identity: cid('member') }, tokens.admin)).json).toEqual({ error: 'persistent_required' });
    expect((await call('POST', `/api/rooms/${code}/persist`, { on: true }, tokens.admin)).json).toEqual({ error: 'forbidden' });

    const persisted = await call('POST', `/api/rooms/${code}/persist`, { on: true }, tokens.owner);
    expect(persisted.json).toMatchObject({ persistent: true, max: 0, motd: '', sfx: [] });
    expect(persisted.json.persistentUntil).toBeGreaterThan(Date.now());
    expect(changes.filter((c) => c.type === 'roomMetadata').map((c) => c.type === 'roomMetadata' && JSON.parse(c.metadata))).toEqual([
      { title: 'New', persistent: false },
      { title: 'New', persistent: true },
    ]);
    expect((await call('POST', `/api/rooms/${code}/motd`, { text: ' Welcome ' }, tokens.admin)).json).toEqual({ motd: 'Welcome' });
  });

  it('a ban removes the participant, refuses its tokens and calls until it is lifted', async () => {
    const { code, tokens, room } = await roomWith('member');
    room.persistent = true;
    expect((await call('POST', `/api/rooms/${code}/ban`, { identity: cid('owner') }, tokens.owner)).status).toBe(403);
    expect((await call('POST', `/api/rooms/${code}/ban`, { identity: cid('member') }, tokens.owner)).json).toEqual({ banned: [cid('member')] });
    expect(changes).toContainEqual({ type: 'remove', room: code, identity: cid('member') });
    const token = () => call('POST', '/api/token', { room: code, proof: PROOF, name: 'm', cid: cid('member'), session: null });
    expect((await token()).json).toEqual({ error: 'banned' });
    expect((await call('GET', `/api/rooms/${code}/chat`, undefined, tokens.member)).json).toEqual({ error: 'banned' });

    expect((await call('GET', `/api/rooms/${code}`, undefined, tokens.owner)).json).toMatchObject({ banned: [cid('member')], motd: '' });
    expect((await call('POST', `/api/rooms/${code}/unban`, { id: cid('member') }, tokens.owner)).json).toEqual({ banned: [] });
    expect((await token()).status).toBe(200);
    // Members read the room's info, not its ban list.
    expect((await call('GET', `/api/rooms/${code}`, undefined, tokens.member)).json).not.toHaveProperty('banned');
  });
});

describe('the administration table', () => {
  const MP3 = Buffer.from('ID3\u0003').toString('base64');
  /** A persistent room with two participants of each role but the owner; the actor's target is never itself. */
  async function tableRoom() {
    const r = await roomWith('admin', 'admin2', 'member', 'member2');
    r.room.admins.add(cid('admin')).add(cid('admin2'));
    r.room.persistent = true;
    return r;
  }
  const targetOf = (actor: Role, target: Role) => cid(target === actor && target !== 'owner' ? `${target}2` : target);
  const targeted: Record<TargetedAction, (identity: string) => [string, unknown]> = {
    kick: (identity) => ['kick', { identity }],
    mute: (identity) => ['moderate', { identity, what: 'mute' }],
    unmute: (identity) => ['moderate', { identity, what: 'unmute' }],
    chatoff: (identity) => ['moderate', { identity, what: 'chatoff' }],
    chaton: (identity) => ['moderate', { identity, what: 'chaton' }],
    ban: (identity) => ['ban', { identity }],
    grant: (identity) => ['admins', { cid: identity, admin: true }],
    revoke: (identity) => ['admins', { cid: identity, admin: false }],
  };
  const roomWide: Record<RoomWideAction, [string, unknown]> = {
    rename: ['rename', { title: 'Renamed' }],
    persist: ['persist', { on: false }],
    motd: ['motd', { text: 'Hello' }],
    unban: ['unban', { id: cid('gone') }],
    sfx: ['sfx', { label: 'Boop', data: MP3 }],
  };

  it.each(targetedCases())('$actor doing $action on $target: $outcome', async ({ action, actor, target, outcome }) => {
    const { code, tokens } = await tableRoom();
    changes.length = 0;
    const [path, body] = targeted[action](targetOf(actor, target));
    const reply = await call('POST', `/api/rooms/${code}/${path}`, body, tokens[actor]);
    expect(reply.json.error ?? null).toBe(outcome);
    expect(reply.status === 200).toBe(outcome === null);
    // What is allowed reaches the room server; what is refused changes nothing.
    expect(changes.length > 0).toBe(outcome === null);
  });

  it.each(roomWideCases())('$actor doing $action: $outcome', async ({ action, actor, outcome }) => {
    const { code, tokens } = await tableRoom();
    const [path, body] = roomWide[action];
    const reply = await call('POST', `/api/rooms/${code}/${path}`, body, tokens[actor]);
    expect(reply.json.error ?? null).toBe(outcome);
  });
});

describe('stored chat and files', () => {
  it('keeps chat lines and file frames as the opaque bytes it received', async () => {
    const { code, tokens } = await roomWith('member');
    const line = { id: 'lz1-abc', ts: 1_700_000_000_000, body: 'c2VhbGVk', name: 'Ada' };
    expect((await call('POST', `/api/rooms/${code}/chat`, line, tokens.owner)).status).toBe(200);
    expect((await call('POST', `/api/rooms/${code}/chat`, { ...line, body: 'b3RoZXI=' }, tokens.owner)).status).toBe(200);
    expect((await call('POST', `/api/rooms/${code}/chat`, { ...line, id: 'x', body: 'not base64!' }, tokens.owner)).status).toBe(400);

    const frame = new Uint8Array(5000).map((_, i) => (i * 7) & 0xff);
    const upload = (id: string, token = tokens.member) =>
      fetch(`${base}/api/rooms/${code}/chat/file/${id}?meta=${encodeURIComponent('bWV0YQ==')}&name=${encodeURIComponent('Bo & Co')}`, {
        method: 'POST', headers: { authorization: `Bearer ${token}`, 'content-type': 'application/octet-stream' }, body: frame,
      });
    expect((await upload('lz2-def')).status).toBe(200);
    expect((await upload('lz2-def', tokens.owner)).status).toBe(409);
    expect((await upload('../etc')).status).toBe(404);

    const history = await call('GET', `/api/rooms/${code}/chat`, undefined, tokens.member);
    expect(history.json.messages).toEqual([
      { id: 'lz1-abc', kind: 'text', payload: 'c2VhbGVk', from: 'Ada', fromId: cid('owner'), ts: 1_700_000_000_000 },
      { id: 'lz2-def', kind: 'file', payload: 'bWV0YQ==', from: 'Bo & Co', fromId: cid('member'), ts: expect.any(Number) },
    ]);
    const down = await fetch(`${base}/api/rooms/${code}/chat/file/lz2-def`, { headers: { authorization: `Bearer ${tokens.owner}` } });
    expect(down.headers.get('content-type')).toBe('application/octet-stream');
    expect(new Uint8Array(await down.arrayBuffer())).toEqual(frame);
    const missing = await fetch(`${base}/api/rooms/${code}/chat/file/nope`, { headers: { authorization: `Bearer ${tokens.owner}` } });
    expect(missing.status).toBe(404);
  });
});

describe('room clips', () => {
  const mp3 = Buffer.concat([Buffer.from('ID3'), Buffer.alloc(100, 1)]).toString('base64');

  it('the owner and admins upload and delete MP3 clips that anyone may fetch', async () => {
    const { code, tokens } = await roomWith('member');
    expect((await call('POST', `/api/rooms/${code}/sfx`, { label: 'Horn', data: mp3 }, tokens.member)).json).toEqual({ error: 'forbidden' });
    const up = await call('POST', `/api/rooms/${code}/sfx`, { label: 'Horn', data: mp3 }, tokens.owner);
    expect(up.json.sfx).toEqual([{ id: expect.any(String), label: 'Horn', url: expect.stringMatching(`^${base}/api/rooms/${code}/sfx/`) }]);
    const clip = await fetch(up.json.sfx[0].url);
    expect([clip.status, clip.headers.get('content-type'), Buffer.from(await clip.arrayBuffer()).toString('base64')]).toEqual([200, 'audio/mpeg', mp3]);
    expect((await call('GET', `/api/rooms/${code}/sfx`)).json).toEqual(up.json);
    expect((await call('POST', `/api/rooms/${code}/sfx/delete`, { id: up.json.sfx[0].id }, tokens.owner)).json).toEqual({ sfx: [] });
  });

  it.each([
    ['not MP3', Buffer.from('<html>').toString('base64'), 'bad_file'],
    ['not base64', '@@@@', 'bad_file'],
    ['too large', Buffer.concat([Buffer.from('ID3'), Buffer.alloc(600 * 1024)]).toString('base64'), 'too_big'],
  ])('refuses a clip that is %s', async (_name, data, error) => {
    const { code, tokens } = await roomWith();
    expect((await call('POST', `/api/rooms/${code}/sfx`, { label: 'x', data }, tokens.owner)).json).toEqual({ error });
  });

  it('refuses clips beyond the limit of a room', async () => {
    const { code, tokens } = await roomWith();
    let last;
    for (let i = 0; i < 13; i++) last = await call('POST', `/api/rooms/${code}/sfx`, { label: `c${i}`, data: mp3 }, tokens.owner);
    expect(last!.json).toEqual({ error: 'sfx_limit' });
  });
});
