import { readItem, writeItem, type KeyValueStore } from '../../api/storage';
import { MIC_ID_KEY, MIC_LABEL_KEY, SPEAKER_ID_KEY, SPEAKER_LABEL_KEY } from '../../api/storageKeys';

/** The audio devices as the SDK describes them; both lists are empty until the first reading. */
export interface AudioDevices {
  inputs: MediaDeviceInfo[];
  outputs: MediaDeviceInfo[];
}

export type DeviceKind = 'audioinput' | 'audiooutput';
export type DeviceChoice = 'micId' | 'speakerId';

type Listed = Pick<MediaDeviceInfo, 'deviceId' | 'label'>;

const ID_KEYS: Record<DeviceChoice, string> = { micId: MIC_ID_KEY, speakerId: SPEAKER_ID_KEY };
const LABEL_KEYS: Record<DeviceChoice, string> = { micId: MIC_LABEL_KEY, speakerId: SPEAKER_LABEL_KEY };
const listOf = (devices: AudioDevices, field: DeviceChoice) => (field === 'micId' ? devices.inputs : devices.outputs);

/**
 * The id to hold for a chosen device once a list is read: the chosen one while the list holds it
 * or says nothing (empty, or the blank entries given before the microphone permission); else the
 * id of the device with the chosen one's label, for the webview may give the same device a new id
 * (the desktop window does at every start); else none, the system default.
 */
export function choiceAfter(chosen: string, label: string, list: readonly Listed[]): string {
  if (chosen === '' || !list.some((d) => d.deviceId) || list.some((d) => d.deviceId === chosen)) return chosen;
  const same = label ? list.find((d) => d.label === label && d.deviceId && d.deviceId !== 'default') : undefined;
  return same?.deviceId ?? '';
}

/** Reads both device lists and says which of the chosen devices now have another id ('' when gone). */
export async function readDevices(
  list: (kind: DeviceKind) => Promise<MediaDeviceInfo[]>,
  chosen: Record<DeviceChoice, string>,
  storage: KeyValueStore,
): Promise<{ devices: AudioDevices; changed: Array<[DeviceChoice, string]> }> {
  const [inputs, outputs] = await Promise.all([list('audioinput'), list('audiooutput')]);
  const devices = { inputs, outputs };
  const changed: Array<[DeviceChoice, string]> = [];
  for (const field of ['micId', 'speakerId'] as const) {
    const id = choiceAfter(chosen[field], readItem(storage, LABEL_KEYS[field]) ?? '', listOf(devices, field));
    if (id !== chosen[field]) changed.push([field, id]);
  }
  return { devices, changed };
}

/** Remembers a chosen device, and its label from `devices` to find it again by; an empty id is the system default. */
export function storeChoice(storage: KeyValueStore, field: DeviceChoice, id: string, devices: AudioDevices): void {
  writeItem(storage, ID_KEYS[field], id);
  const label = id ? (listOf(devices, field).find((d) => d.deviceId === id)?.label ?? '') : '';
  writeItem(storage, LABEL_KEYS[field], label);
}
