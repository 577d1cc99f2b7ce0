import { ConnectionState } from 'livekit-client';
import type { ShareSettings } from '../../api/roomApi';
import type { PushToTalkBinding } from '../../voice/pushToTalk';
import { SHARE_DEFAULTS } from '../constants';
import { applyVoice, microphoneTrack, syncMicrophone, toggleScreenShare } from './localMedia';
import { shareRefused } from './shareRefused';
import { failureMessage, type RoomCore } from '../roomCore';
import type { RoomPeers } from '../peers/roomPeers';

/** The own microphone, deafening, push-to-talk, noise suppression and the screen share. */
export class RoomMedia {
  /** The join's microphone cap and share settings. */
  private audioBitrate: number | undefined;
  private share: ShareSettings = SHARE_DEFAULTS;
  /** Microphone steps run one after another, so a publish that is under way is never doubled. */
  private micQueue: Promise<void> = Promise.resolve();
  private ptt: { key: string; release(): void } | null = null;

  constructor(
    private readonly core: RoomCore,
    private readonly peers: RoomPeers,
  ) {}

  joined(settings: { audioBitrate: number | undefined; share: ShareSettings }): void {
    this.audioBitrate = settings.audioBitrate;
    this.share = settings.share;
  }

  /** A microphone step stuck on the former room must not hold up the next one. */
  dropRoom(): void {
    this.micQueue = Promise.resolve();
  }

  toggleMic(): Promise<void> {
    const { media } = this.core;
    media.micOn = !media.micOn;
    this.peers.sendState();
    this.core.renderMedia();
    return this.applyMicState();
  }

  /** Deafened hears nobody and sends nothing. */
  toggleDeafen(): Promise<void> {
    const { media } = this.core;
    media.deafened = !media.deafened;
    this.peers.sendState();
    this.peers.applyVolumes();
    this.core.renderMedia();
    return this.applyMicState();
  }

  setPttEnabled(on: boolean): Promise<void> {
    this.core.media.pttEnabled = on;
    this.core.media.held = false;
    this.core.renderMedia();
    this.syncPushToTalk();
    return this.applyMicState();
  }

  setPttKey(name: string): void {
    this.core.media.pttKey = name;
    this.core.renderMedia();
    this.syncPushToTalk();
  }

  setNoise(on: boolean): Promise<void> {
    this.core.media.noise = on;
    this.core.renderMedia();
    return this.applyVoiceProcessing();
  }

  /** The microphone is open when on, not deafened, and not waiting for the push-to-talk key. */
  applyMicState(): Promise<void> {
    const step = this.micQueue.then(() => this.micStep());
    this.micQueue = step;
    return step;
  }

  private async micStep(): Promise<void> {
    const { room, media } = this.core;
    if (!room || room.state !== ConnectionState.Connected) return;
    const { micOn, deafened, pttEnabled, held } = media;
    const open = micOn && !deafened && (!pttEnabled || held);
    try {
      const published = await syncMicrophone(room.localParticipant, open, this.core.getSnapshot().micId, this.audioBitrate);
      if (published) await this.applyVoiceProcessing();
      if (published && this.core.getSnapshot().error === 'errMic') this.core.update({ error: null });
    } catch (e) {
      // The room stays connected; turning the microphone on again tries again.
      console.error('mic', e);
      this.core.deps.report('warn', `mic failed: ${failureMessage(e)}`);
      // A microphone that could not open is off: the control bar and the others must not show it live.
      if (open && !microphoneTrack(room.localParticipant) && room === this.core.room) {
        media.micOn = false;
        this.core.renderMedia();
        this.peers.sendState();
      }
      this.core.update({ error: 'errMic' });
    }
    this.peers.rebuild();
  }

  /** Without the processor the microphone stays published, unprocessed. */
  async applyVoiceProcessing(): Promise<void> {
    const { room } = this.core;
    const track = room && microphoneTrack(room.localParticipant);
    if (!track) return;
    try {
      await applyVoice(track, this.core.media.noise, this.core.deps.voice);
    } catch (e) {
      console.warn('voice processor', e);
      this.core.deps.report('warn', `voice processor failed: ${failureMessage(e)}`);
    }
  }

  /** Holds the push-to-talk binding of the key while connected with push-to-talk on. */
  syncPushToTalk(): void {
    const { media } = this.core;
    const wanted = this.core.getSnapshot().status === 'connected' && media.pttEnabled;
    if (this.ptt && (!wanted || this.ptt.key !== media.pttKey)) {
      this.ptt.release();
      this.ptt = null;
    }
    if (!wanted || this.ptt) return;
    const key = media.pttKey;
    let released = false;
    let binding: PushToTalkBinding | null = null;
    this.ptt = {
      key,
      release: () => {
        released = true;
        binding?.release();
        if (media.held) this.keyHeld(false);
      },
    };
    this.core.deps.voice.bindPushToTalk(key, (pressed) => {
      if (!released) this.keyHeld(pressed);
    }).then(
      (b) => {
        // A binding that arrives after its release was asked for goes at once.
        if (released) b.release();
        else binding = b;
      },
      (e: unknown) => console.error('ptt bind', e),
    );
  }

  private keyHeld(pressed: boolean): void {
    const { media } = this.core;
    media.held = pressed;
    if (media.micOn && !media.deafened) this.core.deps.sounds.beep(pressed ? 'on' : 'off');
    this.core.renderMedia();
    void this.applyMicState();
  }

  /** Cancelling the picker is no failure. Resolves with the error's text key when the share failed. */
  async toggleShare(): Promise<'errShare' | null> {
    const { room } = this.core;
    if (!room) return null;
    let failed: 'errShare' | null = null;
    try {
      await toggleScreenShare(room.localParticipant, this.share);
    } catch (e) {
      if (!shareRefused(e)) {
        console.warn('screen share', e);
        this.core.deps.report('warn', `screen share failed: ${failureMessage(e)}`);
        failed = 'errShare';
        this.core.update({ error: failed });
      }
    }
    this.peers.rebuild();
    return failed;
  }
}
