import { RoomEvent, Track, type DisconnectReason, type Participant, type RemoteParticipant } from 'livekit-client';
import { parseParticipantMetadata, parseRoomTitle } from '../../api/metadata';
import { CHAT_TOPIC, DEFAULT_TITLE, FILE_TOPIC, SMALL_ROOM_MAX, STATE_TOPIC } from '../constants';
import type { RoomChat } from '../chat/roomChat';
import { failureMessage, type RoomCore } from '../roomCore';
import type { RoomDevices } from '../media/roomDevices';
import type { RoomMedia } from '../media/roomMedia';
import type { RoomPeers } from '../peers/roomPeers';
import type { LiveRoom } from '../roomTypes';
import { metadataPersistent } from './tokenReply';

/** The parts of the controller that the room's events reach. */
export interface RoomParts {
  core: RoomCore;
  peers: RoomPeers;
  media: RoomMedia;
  devices: RoomDevices;
  chat: RoomChat;
  /** The connection ended; the join sequence decides between leaving and rejoining. */
  disconnected(reason: DisconnectReason | undefined): void;
}

const nameOf = (p: Participant) => p.name || p.identity;

/** The room events; those of a room that has been replaced are ignored. */
export function listenToRoom(room: LiveRoom, joinTitle: string | undefined, parts: RoomParts): void {
  const { core, peers, media, devices, chat } = parts;
  const { deps } = core;
  const current = () => room === core.room;
  const local = (p: Participant) => p.identity === room.localParticipant.identity;
  room.registerByteStreamHandler(FILE_TOPIC, (reader, sender) => {
    if (current()) void chat.fileReceived(reader, sender.identity);
  });
  const rebuild = () => {
    if (current()) peers.rebuild();
  };
  room
    .on(RoomEvent.ParticipantConnected, (p) => {
      if (!current()) return;
      peers.applyVolume(p);
      chat.addSystemLine(nameOf(p), 'joined');
      if (!core.media.deafened) deps.sounds.playJoinLeave('join');
      peers.rebuild();
      // The newcomer learns the own state.
      peers.sendState();
    })
    .on(RoomEvent.ParticipantDisconnected, (p) => {
      if (!current()) return;
      peers.departed(p.identity);
      chat.addSystemLine(nameOf(p), 'left');
      if (!core.media.deafened) deps.sounds.playJoinLeave('leave');
      peers.rebuild();
    })
    .on(RoomEvent.TrackSubscribed, (track, _publication, p) => {
      if (!current()) return;
      if (track.kind === Track.Kind.Audio) {
        core.audio.add(track, track.attach());
        peers.applyVolume(p);
      }
      peers.rebuild();
    })
    .on(RoomEvent.TrackUnsubscribed, (track) => {
      core.audio.remove(track, track.detach());
      rebuild();
    })
    .on(RoomEvent.TrackMuted, rebuild)
    .on(RoomEvent.TrackUnmuted, rebuild)
    .on(RoomEvent.LocalTrackPublished, rebuild)
    .on(RoomEvent.LocalTrackUnpublished, rebuild)
    .on(RoomEvent.ActiveSpeakersChanged, rebuild)
    .on(RoomEvent.ConnectionQualityChanged, rebuild)
    .on(RoomEvent.ParticipantEncryptionStatusChanged, rebuild)
    .on(RoomEvent.ParticipantAttributesChanged, rebuild)
    .on(RoomEvent.ParticipantPermissionsChanged, (_previous, p) => {
      if (!current()) return;
      peers.rebuild();
      if (local(p)) void media.applyMicState();
    })
    .on(RoomEvent.ParticipantMetadataChanged, (_previous, p) => {
      if (!current()) return;
      if (local(p)) core.update({ myRole: parseParticipantMetadata(p.metadata).role });
      else if (!peers.hasVolume(p.identity)) peers.applyVolume(p as RemoteParticipant);
      peers.rebuild();
    })
    .on(RoomEvent.DataReceived, (payload, p, _kind, topic) => {
      if (!current()) return;
      if (p && topic === STATE_TOPIC) peers.stateReceived(p.identity, payload);
      if (topic === CHAT_TOPIC) void chat.received(payload, p);
    })
    .on(RoomEvent.EncryptionError, (error) => {
      if (!current()) return;
      console.error('e2ee', error);
      deps.report('warn', `e2ee: ${failureMessage(error)}`);
    })
    .on(RoomEvent.Reconnecting, () => {
      if (current()) core.update({ status: 'reconnecting' });
    })
    .on(RoomEvent.Reconnected, () => {
      if (!current()) return;
      core.update({ status: 'connected' });
      void media.applyMicState().then(() => media.applyVoiceProcessing());
      void devices.refresh();
    })
    .on(RoomEvent.RoomMetadataChanged, (metadata) => {
      if (current()) roomMetadataChanged(core, metadata, joinTitle);
    })
    .on(RoomEvent.MediaDevicesError, (error) => {
      if (!current()) return;
      console.error('media', error);
      core.update({ error: 'errMic' });
    })
    .on(RoomEvent.Disconnected, (reason) => {
      if (current()) parts.disconnected(reason);
    });
}

function roomMetadataChanged(core: RoomCore, metadata: string, joinTitle: string | undefined): void {
  const title = parseRoomTitle(metadata, joinTitle || DEFAULT_TITLE);
  const persistent = metadataPersistent(metadata);
  const info = core.getSnapshot().roomInfo;
  core.update({
    title,
    ...(info && persistent !== undefined ? { roomInfo: { ...info, persistent, max: persistent ? 0 : SMALL_ROOM_MAX } } : {}),
  });
}
