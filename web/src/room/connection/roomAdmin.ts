import { ApiError } from '../../api/apiError';
import type { ModerationAction, RoomApi, RoomInfo, SfxClip } from '../../api/roomApi';
import { toBase64 } from '../../crypto/base64';
import { isClip, roomInfoFields, type RoomInfoState } from './tokenReply';

/** The controller's side: the join's room code and token, and the room info. */
export interface AdminHost {
  /** Null without a room or without a room token (before a join, during a rejoin). */
  access(): { code: string; roomToken: string } | null;
  roomInfo(): RoomInfoState | null;
  setRoomInfo(info: RoomInfoState): void;
  setRoomClips(clips: SfxClip[]): void;
}

export type AdminApi = Pick<
  RoomApi,
  'rename' | 'kick' | 'moderate' | 'setAdmin' | 'persist' | 'setMotd' | 'ban' | 'unban' | 'roomAdminInfo' | 'uploadSfx' | 'deleteSfx'
>;

/** Null on success, else an error code; never raises. */
export type AdminResult = string | null;

const list = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const motdOf = (reply: Partial<Pick<RoomInfo, 'motd'>>, info: RoomInfoState) => (typeof reply.motd === 'string' ? reply.motd : info.motd);
const clips = (value: unknown): SfxClip[] => (Array.isArray(value) ? value.filter(isClip) : []);

/** The room info before any reply has named its fields. */
const NO_INFO: RoomInfoState = { persistent: false, persistentUntil: null, motd: '', audio: {}, sfx: [] };

/** The owner's and admins' operations on the room; the service decides who may do what. */
export function createRoomAdmin(host: AdminHost, api: AdminApi) {
  async function roomAction<T>(call: (code: string, token: string) => Promise<T>, applied: (reply: T) => void = () => {}): Promise<AdminResult> {
    const access = host.access();
    if (!access) return 'unauthorized';
    try {
      applied(await call(access.code, access.roomToken));
      return null;
    } catch (e) {
      return e instanceof ApiError ? e.code : 'server_error';
    }
  }
  /** Changes the room info only when there is one. */
  const withInfo = (change: (info: RoomInfoState) => Partial<RoomInfoState>) => {
    const info = host.roomInfo();
    if (info) host.setRoomInfo({ ...info, ...change(info) });
  };
  const clipsChanged = (reply: Partial<{ sfx: SfxClip[] }>) => {
    const next = clips(reply.sfx);
    host.setRoomClips(next);
    withInfo(() => ({ sfx: next }));
  };
  const bannedChanged = (reply: Partial<Pick<RoomInfo, 'banned'>>) => withInfo(() => ({ banned: list(reply.banned) }));

  return {
    rename: (title: string) => roomAction((code, token) => api.rename(code, token, title)),
    kick: (identity: string) => roomAction((code, token) => api.kick(code, token, identity)),
    moderate: (identity: string, what: ModerationAction) => roomAction((code, token) => api.moderate(code, token, identity, what)),
    setAdmin: (cid: string, admin: boolean) => roomAction((code, token) => api.setAdmin(code, token, cid, admin)),
    setPersistent: (on: boolean) =>
      roomAction((code, token) => api.persist(code, token, on), (reply) => {
        const former = host.roomInfo() ?? NO_INFO;
        host.setRoomInfo({ ...former, ...roomInfoFields(reply) });
      }),
    setMotd: (text: string) =>
      roomAction((code, token) => api.setMotd(code, token, text), (reply) => withInfo((info) => ({ motd: motdOf(reply, info) }))),
    ban: (identity: string) => roomAction((code, token) => api.ban(code, token, identity), bannedChanged),
    unban: (entry: string) => roomAction((code, token) => api.unban(code, token, entry), bannedChanged),
    loadAdminInfo: () =>
      roomAction((code, token) => api.roomAdminInfo(code, token), (reply) =>
        withInfo((info) => ({ banned: list(reply.banned), motd: motdOf(reply, info) }))),
    uploadSfx: (file: Pick<Blob, 'arrayBuffer'>, label: string) =>
      roomAction(async (code, token) => api.uploadSfx(code, token, label, toBase64(new Uint8Array(await file.arrayBuffer()))), clipsChanged),
    deleteSfx: (id: string) => roomAction((code, token) => api.deleteSfx(code, token, id), clipsChanged),
  };
}

export type RoomAdmin = ReturnType<typeof createRoomAdmin>;
