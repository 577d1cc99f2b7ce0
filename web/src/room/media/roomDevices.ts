import { CAPTURE_DEFAULTS } from '../constants';
import { readDevices, storeChoice, type DeviceChoice, type DeviceKind } from './devices';
import { microphoneTrack } from './localMedia';
import type { RoomCore } from '../roomCore';

/** The device lists and the chosen microphone and speaker, stored and switched in the room. */
export class RoomDevices {
  constructor(private readonly core: RoomCore) {}

  /**
   * Reads both device lists; a chosen device that is gone is forgotten, one that came back under
   * another id is chosen again by that id.
   */
  async refresh(): Promise<void> {
    const { core } = this;
    try {
      const { devices, changed } = await readDevices(core.deps.devices.list, core.getSnapshot(), core.deps.storage);
      core.update({ devices });
      const room = core.room;
      for (const [field, id] of changed) {
        this.choose(field, id);
        const kind = field === 'micId' ? 'audioinput' : 'audiooutput';
        if (id) room?.switchActiveDevice(kind, id).catch(() => {});
        else if (field === 'micId') {
          const track = room && microphoneTrack(room.localParticipant);
          track?.restartTrack({ ...CAPTURE_DEFAULTS }).catch(() => {});
        } else room?.switchActiveDevice('audiooutput', 'default').catch(() => {});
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

  private async chooseAndSwitch(field: DeviceChoice, kind: DeviceKind, id: string, tag: string): Promise<void> {
    this.choose(field, id);
    const { room } = this.core;
    if (!room || !id) return;
    try {
      await room.switchActiveDevice(kind, id);
    } catch (e) {
      console.warn(tag, e);
    }
  }

  private choose(field: DeviceChoice, id: string): void {
    storeChoice(this.core.deps.storage, field, id, this.core.getSnapshot().devices);
    this.core.update({ [field]: id });
  }
}
