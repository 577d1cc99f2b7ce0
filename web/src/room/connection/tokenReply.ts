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

/**
 * What a media setting of the service may ask, in the units of the reply. The voice codec takes
 * 6 to 510 kbit/s: a cap outside that makes the browser refuse the whole media offer. A share is
 * kept to what a screen capture and its encoder can do.
 */
export const MEDIA_BOUNDS = {
  audioBitrate: { min: 6_000, max: 510_000 },
  width: { min: 16, max: 4_096 },
  height: { min: 16, max: 4_096 },
  fps: { min: 1, max: 60 },
  bitrate: { min: 100_000, max: 20_000_000 },
} as const;

const within = (value: number, { min, max }: { min: number; max: number }) => Math.min(max, Math.max(min, Math.round(value)));

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The audio settings: a bitrate that is a positive number is kept, within what the codec takes. */
const readAudio = (audio: Record<string, unknown>): RoomInfo['audio'] =>
  positive(audio.bitrate) ? { bitrate: within(audio.bitrate, MEDIA_BOUNDS.audioBitrate) } : {};

/** What a join takes from the service's reply; a reply without address or token is a failure. */
export function readTokenReply(reply: Partial<TokenReply>): ReadTokenReply {
  const { url, token } = reply;
  if (typeof url !== 'string' || !url || typeof token !== 'string' || !token) throw new Error('token reply without url or token');
  const audio = isFields(reply.audio) ? readAudio(reply.audio) : {};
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
    audioBitrate: audio.bitrate,
    share: readShare(reply.share),
  };
}

/** The reply's share settings; a field that is missing or makes no sense takes the default, one out of bounds its nearest bound. */
function readShare(share: unknown): ShareSettings {
  const s = typeof share === 'object' && share !== null ? (share as Record<string, unknown>) : {};
  const pick = (key: 'width' | 'height' | 'fps' | 'bitrate') => {
    const value = s[key];
    return positive(value) ? within(value, MEDIA_BOUNDS[key]) : SHARE_DEFAULTS[key];
  };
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
