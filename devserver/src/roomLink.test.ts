import type { AddressInfo } from 'node:net';
import { DisconnectReason, type SignalResponse } from '@livekit/protocol';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createDevServer, type DevServer } from './server.ts';
import { connect, type SignalClient } from './rtc/testClient.ts';

let dev: DevServer;
let http: string;
let ws: string;
const clients: SignalClient[] = [];

beforeAll(async () => {
  dev = createDevServer();
  await new Promise<void>((ok) => dev.server.listen(0, '127.0.0.1', ok));
  http = `http://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
  ws = http.replace('http', 'ws');
});
afterAll(() => {
  for (const c of clients) c.ws.close();
  dev.rtc.close();
  dev.server.closeAllConnections();
  dev.server.close();
});

const PROOF = 'c'.repeat(64);
const cid = (name: string) => `c-link${name.padStart(8, '0')}`;

async function post(path: string, body: unknown, token?: string) {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(http + path, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: res.status, json: (await res.json()) as Record<string, any> };
}

async function newRoom(): Promise<string> {
  return (await post('/api/rooms', { title: 'Linked', proof: PROOF, cid: cid('owner'), session: null })).json.code;
}

const tokenFor = (room: string, name: string) => post('/api/token', { room, proof: PROOF, name, cid: cid(name), session: null });

/** Connects with a token the API side issued, as the interface does. */
async function joinAs(room: string, name: string): Promise<{ client: SignalClient; token: string }> {
  const reply = await tokenFor(room, name);
  expect(reply.status).toBe(200);
  const client = await connect(reply.json.url, reply.json.token);
  clients.push(client);
  await client.next('join');
  return { client, token: reply.json.token };
}

async function eventually(check: () => boolean): Promise<void> {
  for (let i = 0; i < 1500 && !check(); i++) await new Promise((r) => setTimeout(r, 20));
  expect(check()).toBe(true);
}

const aboutGuest = (m: SignalResponse, test: (p: { metadata: string; permission?: { canPublish: boolean } }) => boolean) =>
  m.message.case === 'update' && m.message.value.participants.some((p) => p.identity === cid('guest') && test(p));

describe('the API side and the room server together', () => {
  it('names the room server in the token reply and counts who is connected for the full check', async () => {
    const room = await newRoom();
    expect((await tokenFor(room, 'x')).json.url).toBe(ws);
    const present = () => [...dev.rooms.get(room)!.present];
    const six = [];
    for (let i = 0; i < 6; i++) six.push(await joinAs(room, `p${i}`));
    expect(present()).toHaveLength(6);
    expect((await tokenFor(room, 'late')).json).toEqual({ error: 'full' });

    six[0]!.client.ws.close();
    await eventually(() => !present().includes(cid('p0')));
    expect((await tokenFor(room, 'late')).status).toBe(200);
  });

  it('pushes a rename, a role, a mute and a kick to the connected clients', async () => {
    const room = await newRoom();
    const owner = await joinAs(room, 'owner');
    const guest = await joinAs(room, 'guest');

    await post(`/api/rooms/${room}/rename`, { title: 'Renamed' }, owner.token);
    const update = await guest.client.next('roomUpdate');
    expect(JSON.parse(update.message.case === 'roomUpdate' ? update.message.value.room!.metadata : '')).toEqual({
      title: 'Renamed',
      persistent: false,
    });

    await post(`/api/rooms/${room}/admins`, { cid: cid('guest'), admin: true }, owner.token);
    await owner.client.next('update', (m) => aboutGuest(m, (p) => JSON.parse(p.metadata || '{}').role === 'admin'));

    await post(`/api/rooms/${room}/moderate`, { identity: cid('guest'), what: 'mute' }, owner.token);
    await guest.client.next('update', (m) => aboutGuest(m, (p) => p.permission?.canPublish === false));

    await post(`/api/rooms/${room}/kick`, { identity: cid('guest') }, owner.token);
    const leave = await guest.client.next('leave');
    expect(leave.message.value).toMatchObject({ reason: DisconnectReason.PARTICIPANT_REMOVED });
    await eventually(() => !dev.rooms.get(room)!.present.has(cid('guest')));
  });

  it('leaves a room nobody is connected to alone', async () => {
    const room = await newRoom();
    const { json } = await tokenFor(room, 'owner');
    expect((await post(`/api/rooms/${room}/rename`, { title: 'Quiet' }, json.token)).status).toBe(200);
    expect(dev.rtc.admin.listParticipants(room)).toEqual({ ok: false, error: 'room_not_found' });
  });
});
