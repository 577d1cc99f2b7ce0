import { DataPacket } from '@livekit/protocol';
import { fail, ok, type Result } from './result.ts';

export interface DataSender {
  identity: string;
  sid: string;
  canPublishData: boolean;
}

export interface RoutedData {
  /** The packet as the recipients get it: the sender named by the server, not by itself. */
  packet: Uint8Array;
  /** Identities to deliver to; the sender is never among them. */
  to: string[];
  /** The packet, decoded, for logging. */
  decoded: DataPacket;
}

// Packets only the server may originate: a client forging them would fake other participants' state.
const SERVER_ONLY = new Set<DataPacket['value']['case']>(['speaker']);

/** Decides who gets a data packet from `sender` among the room's `identities`. */
export function routeData(bytes: Uint8Array, sender: DataSender, identities: readonly string[]): Result<RoutedData> {
  if (!sender.canPublishData) return fail('sender may not publish data');
  let dp: DataPacket;
  try {
    dp = DataPacket.fromBinary(bytes);
  } catch (e) {
    return fail(`bad data packet: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (SERVER_ONLY.has(dp.value.case)) return fail(`clients may not send ${dp.value.case} packets`);
  dp.participantIdentity = sender.identity;
  dp.participantSid = sender.sid;
  const named = new Set(dp.destinationIdentities);
  if (dp.value.case === 'user') {
    dp.value.value.participantIdentity = sender.identity;
    dp.value.value.participantSid = sender.sid;
    for (const id of dp.value.value.destinationIdentities) named.add(id);
  }
  const to = identities.filter((id) => id !== sender.identity && (named.size === 0 || named.has(id)));
  return ok({ packet: dp.toBinary(), to, decoded: dp });
}
