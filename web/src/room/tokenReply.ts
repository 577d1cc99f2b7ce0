import type { Role } from '../api/metadata';
import type { RoomInfo, SfxClip, TokenReply } from '../api/roomApi';

/** The room's properties; `banned` stays absent until an administration call loads it. */
export type RoomInfoState = Omit<RoomInfo, 'banned'> & { banned?: string[] };

export interface ReadTokenReply {
  url: string;
  token: string;
  role: Role;
  title: string;
  roomInfo: RoomInfoState;
  /** The microphone's maximum bitrate in bits per second, when the service sets one. */
  audioBitrate: number | undefined;
}

const isClip = (c: unknown): c is SfxClip =>
  typeof c === 'object' && c !== null && ['id', 'label', 'url'].every((k) => typeof (c as Record<string, unknown>)[k] === 'string');

/** What a join takes from the service's reply; a reply without address or token is a failure. */
export function readTokenReply(reply: Partial<TokenReply>): ReadTokenReply {
  const { url, token } = reply;
  if (typeof url !== 'string' || !url || typeof token !== 'string' || !token) throw new Error('token reply without url or token');
  const audio = typeof reply.audio === 'object' && reply.audio !== null ? reply.audio : {};
  const bitrate = audio.bitrate;
  return {
    url,
    token,
    role: reply.role === 'owner' || reply.role === 'admin' ? reply.role : 'member',
    title: typeof reply.title === 'string' ? reply.title : '',
    roomInfo: {
      persistent: reply.persistent === true,
      persistentUntil: reply.persistentUntil ?? null,
      max: typeof reply.max === 'number' ? reply.max : 0,
      motd: typeof reply.motd === 'string' ? reply.motd : '',
      audio,
      sfx: Array.isArray(reply.sfx) ? reply.sfx.filter(isClip) : [],
    },
    audioBitrate: typeof bitrate === 'number' && bitrate > 0 ? bitrate : undefined,
  };
}

/** The `persistent` flag of room metadata, when it is JSON that holds a boolean one. */
export function metadataPersistent(metadata: string | undefined): boolean | undefined {
  try {
    const value: unknown = JSON.parse(metadata ?? '');
    const flag = typeof value === 'object' && value !== null ? (value as Record<string, unknown>).persistent : undefined;
    return typeof flag === 'boolean' ? flag : undefined;
  } catch {
    return undefined;
  }
}
