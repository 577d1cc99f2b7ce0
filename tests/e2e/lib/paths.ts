import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

export const REPO = resolve(fileURLToPath(import.meta.url), '../../../..');
// The built interface the devserver serves; a test lane on another port brings its own build.
export const WEB_DIST = process.env.PARLUNE_WEB_DIST ?? resolve(REPO, 'web/dist');
export const ARTIFACTS = resolve(REPO, 'test-artifacts');
export const SHELL_BINARY = resolve(REPO, 'build/parlune');
// The same program with its update key taken from PARLUNE_TEST_UPDATE_KEY.
export const TEST_UPDATE_KEY_SHELL = resolve(REPO, 'build/tests/native/parlune_test_update_key');
// A StatusNotifierWatcher for a private session bus: the tray host of current desktops.
export const SNI_WATCHER = resolve(REPO, 'build/tests/native/sni_watcher');
// The web build talks to the devserver on this port (scripts/build compiles the same value in).
export const DEV_PORT = Number(process.env.PARLUNE_DEV_PORT ?? 8787);
// The room server's ping timeout in the tests, in seconds, which the clients take from it. On a busy
// machine a page can be starved of its turn for longer than the usual 15 s; that is not a page gone.
export const ROOM_PING_TIMEOUT_S = 60;
// The same program serving the room controller's test page (built against DEV_PORT) as its interface.
export const ROOM_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_room');
export const ROOM_PAGE = resolve(REPO, 'build/tests/e2e/room_page');
// The same program serving the application shell with probes in place of its home screen and top bar.
export const ROOMVIEW_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_roomview');
export const ROOMVIEW_PAGE = resolve(REPO, 'build/tests/e2e/roomview_page');
// The same program serving the frame panels' test page.
export const FRAME_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_frame');
// The same program serving the account, settings and bug-report dialogs over the real services.
export const DIALOGS_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_dialogs');
// The same program serving the room panels' test page (built against DEV_PORT), and that page.
export const PANELS_SHELL = resolve(REPO, 'build/tests/e2e/parlune_e2e_panels');
export const PANELS_PAGE = resolve(REPO, 'build/tests/e2e/panels_page');
