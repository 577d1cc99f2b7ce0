import { DataPacket, UserPacket } from '@livekit/protocol';
import { describe, expect, it } from 'vitest';
import { routeData } from './dataRouting.ts';

const alice = { identity: 'alice', sid: 'PA_alice', canPublishData: true };
const room = ['alice', 'bob', 'carol'];

function user(fields: Partial<UserPacket>, outer: Partial<DataPacket> = {}): Uint8Array {
  return new DataPacket({ ...outer, value: { case: 'user', value: new UserPacket({ payload: new Uint8Array([1]), ...fields }) } }).toBinary();
}

describe('routeData', () => {
  it('names the true sender whatever the packet claims', () => {
    const r = routeData(user({ participantIdentity: 'bob', participantSid: 'PA_bob', topic: 't' }, { participantIdentity: 'bob' }), alice, room);
    if (!r.ok) throw new Error(r.error);
    const out = DataPacket.fromBinary(r.value.packet);
    expect(out.participantIdentity).toBe('alice');
    expect(out.participantSid).toBe('PA_alice');
    expect(out.value.case === 'user' && [out.value.value.participantIdentity, out.value.value.topic]).toEqual(['alice', 't']);
  });

  it.each([
    ['everyone but the sender', user({}), ['bob', 'carol']],
    ['named identities', user({}, { destinationIdentities: ['carol'] }), ['carol']],
    ['names inside the user packet', user({ destinationIdentities: ['bob', 'alice'] }), ['bob']],
    ['names nobody present', user({ destinationIdentities: ['zed'] }), []],
  ])('delivers to %s', (_what, bytes, to) => {
    expect(routeData(bytes, alice, room)).toMatchObject({ ok: true, value: { to } });
  });

  it.each([
    ['a sender whose chat is off', user({}), { ...alice, canPublishData: false }],
    ['bytes that are no packet', new Uint8Array([0xff, 0xff, 0xff]), alice],
    ['a forged speaker update', new DataPacket({ value: { case: 'speaker', value: { speakers: [] } as never } }).toBinary(), alice],
  ])('drops %s', (_what, bytes, sender) => {
    expect(routeData(bytes, sender, room).ok).toBe(false);
  });
});
