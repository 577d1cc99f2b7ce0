import { browserStorage } from '../api/storage';
import type { RoomControllerDeps } from '../room/roomDeps';
import type { RoomHostDeps } from '../room/roomHost';

/** The room chunk: the code of rooms, a chunk of its own so that the first paint does not wait for LiveKit. */
export const loadRoomChunk = () => import('./roomChunk');

/** The room of the page: the webview's devices until the room chunk is there, then LiveKit's. */
export function pageRoomDeps(seams: Pick<RoomControllerDeps, 'report' | 'sounds'>): RoomHostDeps {
  const media = navigator.mediaDevices as MediaDevices | undefined;
  return {
    storage: browserStorage('localStorage'),
    devices: {
      // Without asking for permission, as the room chunk reads them; absent outside a secure context.
      list: async (kind) => {
        if (!media) throw new Error('no media devices');
        return (await media.enumerateDevices()).filter((d) => d.kind === kind);
      },
      events: media ?? null,
    },
    report: seams.report,
    load: async () => {
      const code = await loadRoomChunk();
      const deps = code.liveRoomDeps(seams);
      return (start) => new code.RoomController(start, deps);
    },
    whenIdle: (run) => {
      const handle = window.requestIdleCallback(run, { timeout: 10_000 });
      return () => window.cancelIdleCallback(handle);
    },
  };
}
