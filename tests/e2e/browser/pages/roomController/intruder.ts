// A bare LiveKit participant in the controller's room that sends what a broken or foreign client
// would: frames under another room's key, cut-short frames and malformed messages; and as many
// state packets as a test asks for.
import { Room } from 'livekit-client';
import { deriveChatKey } from '../../../../../web/src/crypto/chatKey';
import { sealFileFrame } from '../../../../../web/src/crypto/fileFrame';
import { encodeJson, sealJson } from '../../../../../web/src/crypto/seal';
import { encodeState } from '../../../../../web/src/room/peers/stateBroadcast';

export type Forgery = 'otherKey' | 'truncated' | 'malformed' | 'plain';

export function createIntruder() {
  let room: Room | null = null;
  let key: CryptoKey | null = null;
  let otherKey: CryptoKey | null = null;
  const joined = () => {
    if (!room || !key || !otherKey) throw new Error('the intruder has not joined');
    return { room, key, otherKey };
  };

  async function chatPayload(kind: Forgery, text: string): Promise<Uint8Array<ArrayBuffer>> {
    const { key, otherKey } = joined();
    const message = { t: 'text', id: `forged-${kind}`, text, ts: Date.now() };
    if (kind === 'otherKey') return sealJson(otherKey, message);
    if (kind === 'truncated') return (await sealJson(key, message)).slice(0, 20);
    if (kind === 'malformed') return sealJson(key, { t: 'text', id: 'forged-malformed', ts: 'yesterday' });
    return encodeJson(message);
  }

  async function framePayload(kind: Forgery): Promise<Uint8Array<ArrayBuffer>> {
    const { key, otherKey } = joined();
    const bytes = new TextEncoder().encode('forged file');
    const header = { id: `forged-${kind}`, name: 'forged.txt', mime: 'text/plain', size: bytes.length, ts: Date.now() };
    if (kind === 'otherKey') return sealFileFrame(otherKey, header, bytes);
    if (kind === 'truncated') return (await sealFileFrame(key, header, bytes)).slice(0, 40);
    if (kind === 'malformed') return sealJson(key, header);
    return bytes;
  }

  return {
    /** Joins with a token minted by the test, holding the room's secret (and another room's). */
    async join(url: string, token: string, secret: string) {
      [key, otherKey] = await Promise.all([deriveChatKey(secret), deriveChatKey('OTHERROOM')]);
      room = new Room();
      await room.connect(url, token);
    },
    async sendChat(kind: Forgery, text: string) {
      await joined().room.localParticipant.publishData(await chatPayload(kind, text), { reliable: true, topic: 'tw.chat' });
    },
    async sendFile(kind: Forgery) {
      const frame = await framePayload(kind);
      await joined().room.localParticipant.sendFile(new File([frame], `forged-${kind}`), { topic: 'tw.file', mimeType: 'application/octet-stream' });
    },
    /** The state packet a member sends when its microphone or statistics change. */
    async sendState(micOn: boolean, rtt: number) {
      await joined().room.localParticipant.publishData(encodeState({ micOn, deafened: false }, { rtt }), { reliable: true, topic: 'tw.state' });
    },
    leave: () => room?.disconnect(),
  };
}
