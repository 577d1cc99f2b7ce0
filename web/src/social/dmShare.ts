import type { Room, RoomOptions } from 'livekit-client';
import { ApiError } from '../api/apiError';
import type { ShareSettings } from '../api/roomApi';
import { SHARE_DEFAULTS } from '../room/constants';
import { Overtaken } from '../room/overtaken';
import type { ShareTile } from '../room/peers/peerRows';
import type { MediaEncryption } from '../room/roomController';
import type { liveKitShareParts } from './liveKitShareParts';
import type { ShareToken } from './dmApi';
import { keysWith, type KeyedFriend } from './pairKeys';

/** Capture settings of a screen shared with a friend. */
export const dmShareSettings: ShareSettings = SHARE_DEFAULTS;

export type ShareRole = 'share' | 'watch';

export interface ShareSession {
  friendId: string;
  role: ShareRole;
}

export interface DmShareView {
  session: ShareSession | null;
  shares: readonly ShareTile[];
}

/** The part of a LiveKit room the share touches. */
export type ShareRoom = Pick<Room, 'localParticipant' | 'remoteParticipants' | 'on' | 'connect' | 'disconnect' | 'setE2EEEnabled'>;

export interface DmShareDeps {
  requestShareToken(friendId: string): Promise<ShareToken>;
  ownPrivateKey(): Promise<string | null>;
  pairSecret(own: JsonWebKey, other: JsonWebKey): Promise<string>;
  /** LiveKit's part, loaded with the first share. */
  loadKit(): Promise<ShareKit>;
}

export type ShareKit = typeof liveKitShareParts & {
  createRoom(options: Partial<RoomOptions>): ShareRoom;
  e2ee: MediaEncryption;
};

const EMPTY: DmShareView = { session: null, shares: [] };

/** The one screen share with a friend: a LiveKit room of its own, keyed by the pair secret. */
export class DmShare {
  private view = EMPTY;
  private readonly listeners = new Set<() => void>();
  private userId: string | null = null;
  private room: ShareRoom | null = null;
  private kit: ShareKit | null = null;
  private worker: Worker | null = null;
  /** Counts stops; a start begun before the latest stop is no longer the current one. */
  private stops = 0;

  constructor(private readonly deps: DmShareDeps) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): DmShareView => this.view;

  setUser(userId: string | null): void {
    if (userId === this.userId) return;
    this.userId = userId;
    void this.stop();
  }

  start = (friend: KeyedFriend): Promise<void> => this.open(friend, 'share');
  watch = (friend: KeyedFriend): Promise<void> => this.open(friend, 'watch');

  /** Leaves the share room; never raises. */
  async stop(): Promise<void> {
    const { room, worker } = this;
    this.stops += 1;
    this.room = null;
    this.worker = null;
    this.publish(EMPTY);
    try {
      await room?.disconnect();
    } catch {
      // A room that cannot say goodbye is gone all the same.
    }
    worker?.terminate();
  }

  private async open(friend: KeyedFriend, role: ShareRole): Promise<void> {
    if (!this.userId) throw new ApiError('unauthorized', 401);
    const keys = await keysWith(friend, this.deps.ownPrivateKey);
    if (!keys) throw new ApiError('no_keys', 0);
    await this.stop();
    const stops = this.stops;
    const stillCurrent = () => {
      if (stops !== this.stops) throw new Overtaken();
    };
    try {
      const [kit, { url, token }] = await Promise.all([this.deps.loadKit(), this.deps.requestShareToken(friend.id)]);
      stillCurrent();
      this.kit = kit;
      const encrypted = kit.e2ee.supported();
      const keyProvider = kit.e2ee.keyProvider();
      const worker = encrypted ? kit.e2ee.startWorker() : null;
      const room = kit.createRoom({ adaptiveStream: false, dynacast: false, ...(worker ? { e2ee: { keyProvider, worker } } : {}) });
      this.room = room;
      this.worker = worker;
      this.listen(room, kit);
      if (encrypted) {
        await keyProvider.setKey(await this.deps.pairSecret(keys.own, keys.other));
        stillCurrent();
        await room.setE2EEEnabled(true);
        stillCurrent();
      }
      await room.connect(url, token);
      stillCurrent();
      this.publish({ ...this.view, session: { friendId: friend.id, role } });
      if (role === 'share') await kit.publishScreenShare(room.localParticipant, dmShareSettings);
      stillCurrent();
      this.rebuildTiles();
    } catch (e) {
      // Whatever was made is released at once; an overtaken start was released by its overtaker.
      if (e instanceof Overtaken) return;
      if (stops === this.stops) await this.stop();
      throw e;
    }
  }

  private listen(room: ShareRoom, { RoomEvent }: ShareKit): void {
    const ifCurrent = (run: () => void) => () => {
      if (room === this.room) run();
    };
    const rebuild = ifCurrent(() => this.rebuildTiles());
    room
      .on(RoomEvent.TrackSubscribed, rebuild)
      .on(RoomEvent.TrackUnsubscribed, rebuild)
      .on(RoomEvent.LocalTrackPublished, rebuild)
      .on(RoomEvent.LocalTrackUnpublished, rebuild)
      .on(RoomEvent.ParticipantDisconnected, rebuild)
      .on(RoomEvent.Disconnected, ifCurrent(() => void this.stop()));
  }

  private rebuildTiles(): void {
    const { room, kit } = this;
    if (!room || !kit) return;
    const shares = kit.buildShareTiles(room.localParticipant, room.remoteParticipants.values(), this.view.shares);
    if (shares !== this.view.shares) this.publish({ ...this.view, shares });
  }

  private publish(view: DmShareView): void {
    if (view === this.view) return;
    this.view = view;
    for (const l of this.listeners) l();
  }
}
