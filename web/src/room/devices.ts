import { writeItem, type KeyValueStore } from '../api/storage';
import { MIC_ID_KEY, SPEAKER_ID_KEY } from './constants';

/** The audio devices as the SDK describes them; both lists are empty until the first reading. */
export interface AudioDevices {
  inputs: MediaDeviceInfo[];
  outputs: MediaDeviceInfo[];
}

export type DeviceKind = 'audioinput' | 'audiooutput';
export type DeviceChoice = 'micId' | 'speakerId';

/** A chosen device that a non-empty list no longer holds; an empty list says nothing about it. */
export function choiceGone(chosen: string, list: readonly Pick<MediaDeviceInfo, 'deviceId'>[]): boolean {
  return chosen !== '' && list.length > 0 && !list.some((d) => d.deviceId === chosen);
}

/** Reads both device lists and says which of the chosen devices they no longer hold. */
export async function readDevices(
  list: (kind: DeviceKind) => Promise<MediaDeviceInfo[]>,
  chosen: Record<DeviceChoice, string>,
): Promise<{ devices: AudioDevices; gone: DeviceChoice[] }> {
  const [inputs, outputs] = await Promise.all([list('audioinput'), list('audiooutput')]);
  const gone: DeviceChoice[] = [];
  if (choiceGone(chosen.micId, inputs)) gone.push('micId');
  if (choiceGone(chosen.speakerId, outputs)) gone.push('speakerId');
  return { devices: { inputs, outputs }, gone };
}

/** Remembers a chosen device; an empty id is the system default. */
export function storeChoice(storage: KeyValueStore, field: DeviceChoice, id: string): void {
  writeItem(storage, field === 'micId' ? MIC_ID_KEY : SPEAKER_ID_KEY, id);
}
