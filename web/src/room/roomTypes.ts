import type { Room } from 'livekit-client';
import type { Role } from '../api/metadata';
import type { Invite } from '../crypto/inviteCode';
import type { AudioDevices } from './media/devices';
import type { ChatMessage } from './chat/messages';
import type { PeerRow, ShareTile } from './peers/peerRows';
import type { RoomInfoState } from './connection/tokenReply';

/** The part of a LiveKit room the controller touches. */
export type LiveRoom = Pick<
  Room,
  | 'name' | 'state' | 'localParticipant' | 'remoteParticipants' | 'on' | 'connect' | 'disconnect' | 'startAudio'
  | 'setE2EEEnabled' | 'switchActiveDevice' | 'registerByteStreamHandler'
>;

export type RoomStatus = 'idle' | 'connecting' | 'connected' | 'reconnecting';

export interface LocalMediaState {
  micOn: boolean;
  deafened: boolean;
  pttEnabled: boolean;
  pttKey: string;
  held: boolean;
  noise: boolean;
}

export interface JoinOptions {
  /** An invite code; absent to create a new room. */
  invite?: string;
  title?: string;
  /** The display name. */
  name: string;
  micOn: boolean;
  noise: boolean;
}

export interface JoinResult {
  invite: Invite;
  title: string;
}

/** What the interface sees; a new object after every change. */
export interface RoomView {
  status: RoomStatus;
  /** An interface text key, or null. */
  error: string | null;
  messages: ChatMessage[];
  invite: Invite | null;
  title: string;
  encrypted: boolean;
  myRole: Role;
  roomInfo: RoomInfoState | null;
  /** The rendered copy of the local media state. */
  media: LocalMediaState;
  /** The own row first, then the remote participants in arrival order. */
  peers: readonly PeerRow[];
  shares: readonly ShareTile[];
  devices: AudioDevices;
  /** The chosen devices; empty for the system default. */
  micId: string;
  speakerId: string;
}
