import type { ModerationAction } from '../api/roomApi';
import { createRoomAdmin, type RoomAdmin } from './connection/roomAdmin';
import { RoomChat, type OutgoingFile } from './chat/roomChat';
import { RoomCore, type RoomStart } from './roomCore';
import type { RoomControllerDeps } from './roomDeps';
import { RoomDevices } from './media/roomDevices';
import { RoomJoin } from './connection/roomJoin';
import { RoomMedia } from './media/roomMedia';
import { RoomPeers } from './peers/roomPeers';
import type { JoinOptions, JoinResult, LocalMediaState, RoomView } from './roomTypes';

export type { DeviceKind, MediaEncryption, RoomControllerDeps, RoomSounds } from './roomDeps';
export type { RoomStart } from './roomCore';
export type { JoinOptions, JoinResult, LiveRoom, LocalMediaState, RoomStatus, RoomView } from './roomTypes';

/**
 * The one controller of the voice room: at most one LiveKit connection and everything that
 * belongs to it. React reads it as an external store. It puts the parts together: the join
 * sequence, the peers, the own media and devices, chat and administration.
 */
export class RoomController {
  readonly subscribe: (listener: () => void) => () => void;
  readonly getSnapshot: () => RoomView;
  private readonly core: RoomCore;
  /** The local media state the parts share. */
  private readonly media: LocalMediaState;
  private readonly peers: RoomPeers;
  private readonly devices: RoomDevices;
  private readonly controls: RoomMedia;
  private readonly chat: RoomChat;
  private readonly admin: RoomAdmin;
  private readonly joins: RoomJoin;

  constructor(
    start: RoomStart,
    private readonly deps: RoomControllerDeps,
  ) {
    const core = new RoomCore(start, deps, () => {
      this.peers.statusChanged();
      this.controls.syncPushToTalk();
    });
    this.core = core;
    this.media = core.media;
    this.subscribe = core.subscribe;
    this.getSnapshot = core.getSnapshot;
    this.peers = new RoomPeers(core);
    this.devices = new RoomDevices(core);
    this.controls = new RoomMedia(core, this.peers);
    this.chat = new RoomChat({
      session: () => core.session,
      messages: () => core.getSnapshot().messages,
      setMessages: (messages) => core.updateMessagesSoon(messages),
      deafened: () => this.media.deafened,
      roomClips: (sfx) => {
        deps.sounds.setRoomClips(sfx);
        const { roomInfo } = core.getSnapshot();
        if (roomInfo) core.update({ roomInfo: { ...roomInfo, sfx } });
      },
    }, deps);
    this.admin = createRoomAdmin({
      access: () => core.session,
      roomInfo: () => core.getSnapshot().roomInfo,
      setRoomInfo: (roomInfo) => core.update({ roomInfo }),
      setRoomClips: (clips) => deps.sounds.setRoomClips(clips),
    }, deps.api);
    this.joins = new RoomJoin({ core, peers: this.peers, media: this.controls, devices: this.devices, chat: this.chat });
  }

  /** Listens for the network's return, device changes and the page being shown again; the returned function stops that and leaves. */
  start(): () => void {
    const online = () => this.joins.online();
    const devicesChanged = () => void this.refreshDevices();
    const visibility = () => {
      if (this.core.hidden()) return;
      this.peers.shown();
      this.core.shown();
    };
    this.deps.window.addEventListener('online', online);
    this.deps.devices.events?.addEventListener('devicechange', devicesChanged);
    this.deps.document.addEventListener('visibilitychange', visibility);
    void this.refreshDevices();
    return () => {
      this.deps.window.removeEventListener('online', online);
      this.deps.document.removeEventListener('visibilitychange', visibility);
      this.deps.devices.events?.removeEventListener('devicechange', devicesChanged);
      void this.leave();
    };
  }

  clearError(): void {
    this.core.update({ error: null });
  }

  /** Joins the room of an invite code, or creates one; null when it failed (error set) or another join runs. */
  join(options: JoinOptions): Promise<JoinResult | null> {
    return this.joins.join(options);
  }

  leave(): Promise<void> {
    return this.joins.leave();
  }

  // Devices.

  /** Reads both device lists and forgets a chosen device that is gone. */
  refreshDevices(): Promise<void> {
    return this.devices.refresh();
  }

  /** Chooses the microphone; an empty id (the default) takes effect at the next join. */
  setMic(id: string): Promise<void> {
    return this.devices.setMic(id);
  }

  setSpeaker(id: string): Promise<void> {
    return this.devices.setSpeaker(id);
  }

  // The local media state.

  toggleMic(): Promise<void> {
    return this.controls.toggleMic();
  }

  /** Deafened hears nobody and sends nothing. */
  toggleDeafen(): Promise<void> {
    return this.controls.toggleDeafen();
  }

  setPttEnabled(on: boolean): Promise<void> {
    return this.controls.setPttEnabled(on);
  }

  setPttKey(name: string): void {
    this.controls.setPttKey(name);
  }

  setNoise(on: boolean): Promise<void> {
    return this.controls.setNoise(on);
  }

  /** Cancelling the picker is no failure. Resolves with the error's text key when the share failed. */
  toggleShare(): Promise<'errShare' | null> {
    return this.controls.toggleShare();
  }

  // Peers.

  /** 0 silences a participant for oneself, 1 undoes it; remembered for its client id. */
  setPeerVolume(identity: string, volume: number): void {
    this.peers.setVolume(identity, volume);
  }

  // Chat, files and effects.

  /** Rejects when publishing fails. */
  readonly sendChat = (text: string): Promise<void> => this.chat.sendChat(text);
  readonly sendFile = (file: OutgoingFile) => this.chat.sendFile(file);
  readonly loadFile = (key: string): Promise<void> => this.chat.loadFile(key);
  readonly playEffect = (clipId: string): Promise<void> => this.chat.playEffect(clipId);

  // Administration: each answers null or an error code and never raises.

  readonly rename = (title: string) => this.admin.rename(title);
  readonly kick = (identity: string) => this.admin.kick(identity);
  readonly moderate = (identity: string, what: ModerationAction) => this.admin.moderate(identity, what);
  readonly setAdmin = (cid: string, admin: boolean) => this.admin.setAdmin(cid, admin);
  readonly setPersistent = (on: boolean) => this.admin.setPersistent(on);
  readonly setMotd = (text: string) => this.admin.setMotd(text);
  readonly ban = (identity: string) => this.admin.ban(identity);
  readonly unban = (entry: string) => this.admin.unban(entry);
  readonly loadAdminInfo = () => this.admin.loadAdminInfo();
  readonly uploadSfx = (file: Pick<Blob, 'arrayBuffer'>, label: string) => this.admin.uploadSfx(file, label);
  readonly deleteSfx = (clipId: string) => this.admin.deleteSfx(clipId);
}
