import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { formatInviteCode } from '../crypto/inviteCode';
import type { JoinOptions, RoomController, RoomView } from './roomController';
import { RoomHost, type RoomHostDeps } from './roomHost';

/** The room's operations, of the controller or of the page's room that loads it. */
type RoomControls = Omit<RoomController, 'subscribe' | 'getSnapshot' | 'start'>;

/**
 * The operations the interface calls, made once per controller: a component that is handed one of
 * them (a member row its volume setter) is not drawn again for a new function each time the room changes.
 */
export function roomOperations(controller: RoomControls) {
  return {
    clearError: () => controller.clearError(),
    join: (options: JoinOptions) => controller.join(options),
    leave: () => controller.leave(),
    refreshDevices: () => void controller.refreshDevices(),
    setMic: (id: string) => controller.setMic(id),
    setSpeaker: (id: string) => controller.setSpeaker(id),
    toggleMic: () => controller.toggleMic(),
    toggleDeafen: () => controller.toggleDeafen(),
    setPttEnabled: (on: boolean) => controller.setPttEnabled(on),
    setPttKey: (name: string) => controller.setPttKey(name),
    setNoise: (on: boolean) => controller.setNoise(on),
    setPeerVolume: (identity: string, volume: number) => controller.setPeerVolume(identity, volume),
    toggleShare: () => controller.toggleShare(),
    sendChat: controller.sendChat,
    sendFile: controller.sendFile,
    loadFile: controller.loadFile,
    playEffect: controller.playEffect,
    rename: controller.rename,
    kick: controller.kick,
    moderate: controller.moderate,
    setAdmin: controller.setAdmin,
    setPersistent: controller.setPersistent,
    setMotd: controller.setMotd,
    ban: controller.ban,
    unban: controller.unban,
    loadAdminInfo: controller.loadAdminInfo,
    uploadSfx: controller.uploadSfx,
    deleteSfx: controller.deleteSfx,
  };
}

/** What the interface reads of the room and the operations it calls. */
export function roomSurface(controller: RoomControls, view: RoomView, operations = roomOperations(controller)) {
  const { media, ...fields } = view;
  return {
    ...fields,
    inviteCode: view.invite ? formatInviteCode(view.invite) : null,
    micOn: media.micOn,
    deafened: media.deafened,
    pttEnabled: media.pttEnabled,
    pttKey: media.pttKey,
    pttHeld: media.held,
    noise: media.noise,
    ...operations,
  };
}

export type RoomSurface = ReturnType<typeof roomSurface>;

/** The shell's one room, made on first render and left when the shell goes; its code loads on its own. */
export function useRoomController(start: { pttKey: string; noise: boolean }, deps: () => RoomHostDeps): RoomSurface {
  const [controller] = useState(() => new RoomHost(start, deps()));
  useEffect(() => controller.run(), [controller]);
  const operations = useMemo(() => roomOperations(controller), [controller]);
  const view = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  return useMemo(() => roomSurface(controller, view, operations), [controller, view, operations]);
}
