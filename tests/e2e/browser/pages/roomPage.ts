// What the room test pages share: a controller over the page's own client id, and its view as
// plain data the tests can read.
import { ApiClient } from '../../../../web/src/api/apiClient';
import { createErrorReporter } from '../../../../web/src/api/errorReporter';
import { createRoomApi } from '../../../../web/src/api/roomApi';
import { API_ORIGIN, APP_VERSION } from '../../../../web/src/config';
import { liveRoomDeps } from '../../../../web/src/page/liveRoom';
import { RoomController, type RoomSounds } from '../../../../web/src/room/roomController';

/** Pages of one browser share their storage, so each page names its own client id (`?as=`). */
export const pageClientId = `c-e2e-${new URLSearchParams(location.search).get('as') ?? 'page'}`;

/** A started controller with the page's real dependencies and these sounds. */
export function pageController(sounds: RoomSounds): RoomController {
  const clientId = () => pageClientId;
  const api = createRoomApi({
    client: new ApiClient({ base: API_ORIGIN, fetch: (input, init) => fetch(input, init), sessionToken: () => null }),
    clientId,
    now: () => performance.now(),
  });
  const reporter = createErrorReporter({ fetch: (input, init) => fetch(input, init), origin: API_ORIGIN, clientId, version: APP_VERSION, isDesktop: false, webview: navigator });
  const controller = new RoomController({ pttKey: 'F8', noise: false }, { ...liveRoomDeps({ report: reporter.report, sounds }), api });
  controller.start();
  return controller;
}

/** The controller's view without tracks and file bytes, which do not cross into the test. */
export function plainView(controller: RoomController) {
  const { shares, messages, ...view } = controller.getSnapshot();
  return {
    ...view,
    shares: shares.map(({ track, ...tile }) => ({ ...tile, kind: track.kind })),
    messages: messages.map(({ file, ...m }) => {
      if (!file) return m;
      const { bytes, ...fields } = file;
      return { ...m, file: { ...fields, ...(bytes ? { bytes: bytes.length } : {}) } };
    }),
  };
}

/** Calls a controller operation of `allowed` by name; a rejection comes back as its message. */
export async function callOperation(controller: RoomController, allowed: readonly string[], op: string, args: unknown[]): Promise<unknown> {
  if (!allowed.includes(op)) throw new Error(`no operation ${op}`);
  try {
    return await (controller[op as keyof RoomController] as (...a: unknown[]) => Promise<unknown>)(...args);
  } catch (e) {
    return `rejected: ${e instanceof Error ? e.message : String(e)}`;
  }
}
