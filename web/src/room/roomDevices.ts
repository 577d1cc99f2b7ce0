import { writeItem } from '../api/storage';
import { CAPTURE_DEFAULTS, MIC_ID_KEY, SPEAKER_ID_KEY } from './constants';
import { choiceGone } from './devices';
import { microphoneTrack } from './localMedia';
import type { RoomCore } from './roomCore';
import type { DeviceKind } from './roomDeps';

/** The device lists and the chosen microphone and speaker, stored and switched in the room. */
export class RoomDevices {
  constructor(private readonly core: RoomCore) {}

  /** Reads both device lists and forgets a chosen device that is gone. */
  async refresh(): Promise<void> {
    const { core } = this;
    try {
      const [inputs, outputs] = await Promise.all([core.deps.devices.list('audioinput'), core.deps.devices.list('audiooutput')]);
      core.update({ devices: { inputs, outputs } });
      const room = core.room;
      if (choiceGone(core.getSnapshot().micId, inputs)) {
        this.choose('micId', '');
        const track = room && microphoneTrack(room.localParticipant);
        track?.restartTrack({ ...CAPTURE_DEFAULTS }).catch(() => {});
      }
      if (choiceGone(core.getSnapshot().speakerId, outputs)) {
        this.choose('speakerId', '');
        room?.switchActiveDevice('audiooutput', 'default').catch(() => {});
      }
    } catch (e) {
      console.warn('devices', e);
    }
  }

  /** Chooses the microphone; an empty id (the default) takes effect at the next join. */
  setMic(id: string): Promise<void> {
    return this.chooseAndSwitch('micId', 'audioinput', id, 'switch mic');
  }

  setSpeaker(id: string): Promise<void> {
    return this.chooseAndSwitch('speakerId', 'audiooutput', id, 'switch speaker');
  }

  private async chooseAndSwitch(field: 'micId' | 'speakerId', kind: DeviceKind, id: string, tag: string): Promise<void> {
    this.choose(field, id);
    const { room } = this.core;
    if (!room || !id) return;
    try {
      await room.switchActiveDevice(kind, id);
    } catch (e) {
      console.warn(tag, e);
    }
  }

  private choose(field: 'micId' | 'speakerId', id: string): void {
    writeItem(this.core.deps.storage, field === 'micId' ? MIC_ID_KEY : SPEAKER_ID_KEY, id);
    this.core.update({ [field]: id });
  }
}
