// A room surface for the screen's tests: fields as given, operations that record their calls.
import { vi } from 'vitest';
import type { PeerRow } from '../../room/peers/peerRows';
import type { RoomSurface } from '../../room/useRoomController';

export function peer(change: Partial<PeerRow> = {}): PeerRow {
  return {
    identity: 'p-me', name: 'Ada', isLocal: true, micOn: true, speaking: false, quality: 'good', encrypted: true,
    canSpeak: true, canChat: true, sharing: false, role: 'member', cid: null, volume: 1, deafened: false, ...change,
  };
}

/** Operations resolve with `result` (null: success; a code: that failure). */
export function testRoom(change: Partial<RoomSurface> = {}, result: string | null = null): RoomSurface {
  const done = () => vi.fn(async (..._: unknown[]) => result);
  const none = () => vi.fn(async (..._: unknown[]) => {});
  return {
    status: 'connected', error: null, messages: [], invite: { room: 'ROOMAB', secret: 'SECRET23' }, title: 'Den',
    encrypted: true, myRole: 'member', roomInfo: { persistent: false, persistentUntil: null, max: 6, motd: '', audio: {}, sfx: [] },
    peers: [peer()], shares: [], devices: { inputs: [], outputs: [] }, micId: '', speakerId: '', inviteCode: 'ROOMAB-SECRET23',
    micOn: true, deafened: false, pttEnabled: false, pttKey: 'F8', pttHeld: false, noise: true,
    clearError: vi.fn(), join: vi.fn(async () => null), leave: none(), refreshDevices: vi.fn(), setMic: none(), setSpeaker: none(),
    toggleMic: none(), toggleDeafen: none(), setPttEnabled: none(), setPttKey: vi.fn(), setNoise: none(), setPeerVolume: vi.fn(),
    toggleShare: vi.fn(async () => null), sendChat: vi.fn(), sendFile: vi.fn(), loadFile: vi.fn(), playEffect: vi.fn(),
    rename: done(), kick: done(), moderate: done(), setAdmin: done(), setPersistent: done(), setMotd: done(), ban: done(),
    unban: done(), loadAdminInfo: done(), uploadSfx: done(), deleteSfx: done(),
    ...change,
  } as RoomSurface;
}
