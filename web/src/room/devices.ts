/** The audio devices as the SDK describes them; both lists are empty until the first reading. */
export interface AudioDevices {
  inputs: MediaDeviceInfo[];
  outputs: MediaDeviceInfo[];
}

/** A chosen device that a non-empty list no longer holds; an empty list says nothing about it. */
export function choiceGone(chosen: string, list: readonly Pick<MediaDeviceInfo, 'deviceId'>[]): boolean {
  return chosen !== '' && list.length > 0 && !list.some((d) => d.deviceId === chosen);
}
