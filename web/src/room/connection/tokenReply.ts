import type { Role } from '../../api/metadata';
import type { RoomInfo, SfxClip, ShareSettings, TokenReply } from '../../api/roomApi';
import { SHARE_DEFAULTS } from '../constants';

/**
 * The room's properties; `banned` stays absent until an administration call loads it, and `max`
 * when the service named no size (0 is a size: no limit).
 */
export type RoomInfoState = Omit<RoomInfo, 'banned' | 'max'> & { banned?: string[]; max?: number };

export interface ReadTokenReply {
  url: string;
  token: string;
  role: Role;
  title: string;
  roomInfo: RoomInfoState;
  /** The microphone's maximum bitrate in bits per second, when the service sets one. */
  audioBitrate: number | undefined;
  share: ShareSettings;
}

export const isClip = (c: unknown): c is SfxClip =>
  typeof c === 'object' && c !== null && ['id', 'label', 'url'].every((k) => typeof (c as Record<string, unknown>)[k] === 'string');

const isFields = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** A date as the service may give it: a finite number of milliseconds or a text. */
const readUntil = (value: unknown): number | string | null =>
  (typeof value === 'number' && Number.isFinite(value)) || typeof value === 'string' ? value : null;

/**
 * The room-info fields a reply gives with their type (the ban list aside, which only its own
 * calls change); a field of another type is left out, as if the reply had not named it.
 */
export function roomInfoFields(reply: Record<string, unknown>): Partial<RoomInfoState> {
  const fields: Partial<RoomInfoState> = {};
  if (typeof reply.persistent === 'boolean') fields.persistent = reply.persistent;
  if ('persistentUntil' in reply && (reply.persistentUntil === null || readUntil(reply.persistentUntil) !== null)) {
    fields.persistentUntil = readUntil(reply.persistentUntil);
  }
  if (typeof reply.max === 'number' && Number.isFinite(reply.max)) fields.max = reply.max;
  if (typeof reply.motd === 'string') fields.motd = reply.motd;
  if (isFields(reply.audio)) fields.audio = readAudio(reply.audio);
  if (Array.isArray(reply.sfx)) fields.sfx = reply.sfx.filter(isClip);
  return fields;
}

/** The audio settings: only a bitrate that is a number is kept. */
const readAudio = (audio: Record<string, unknown>): RoomInfo['audio'] =>
  typeof audio.bitrate === 'number' && Number.isFinite(audio.bitrate) ? { bitrate: audio.bitrate } : {};

/** What a join takes from the service's reply; a reply without address or token is a failure. */
export function readTokenReply(reply: Partial<TokenReply>): ReadTokenReply {
  const { url, token } = reply;
  if (typeof url !== 'string' || !url || typeof token !== 'string' || !token) throw new Error('token reply without url or token');
  const audio = isFields(reply.audio) ? readAudio(reply.audio) : {};
  const bitrate = audio.bitrate;
  return {
    url,
    token,
    role: reply.role === 'owner' || reply.role === 'admin' ? reply.role : 'member',
    title: typeof reply.title === 'string' ? reply.title : '',
    roomInfo: {
      persistent: reply.persistent === true,
      persistentUntil: readUntil(reply.persistentUntil),
      ...(typeof reply.max === 'number' && Number.isFinite(reply.max) ? { max: reply.max } : {}),
      motd: typeof reply.motd === 'string' ? reply.motd : '',
      audio,
      sfx: Array.isArray(reply.sfx) ? reply.sfx.filter(isClip) : [],
    },
    audioBitrate: typeof bitrate === 'number' && bitrate > 0 ? bitrate : undefined,
    share: readShare(reply.share),
  };
}

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The reply's share settings; a field that is missing or makes no sense takes the default. */
function readShare(share: unknown): ShareSettings {
  const s = typeof share === 'object' && share !== null ? (share as Record<string, unknown>) : {};
  const pick = (key: 'width' | 'height' | 'fps' | 'bitrate') => (positive(s[key]) ? s[key] : SHARE_DEFAULTS[key]);
  return {
    width: pick('width'),
    height: pick('height'),
    fps: pick('fps'),
    bitrate: pick('bitrate'),
    audio: typeof s.audio === 'boolean' ? s.audio : SHARE_DEFAULTS.audio,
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
