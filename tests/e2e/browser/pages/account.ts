// Runs in Chromium, bundled by lib/webModules.ts: the account wiring of the interface against
// the running devserver, with the page's real storage.
import type { RegisterFields } from '../../../../web/src/account/accountService';
import type { SavedRoom } from '../../../../web/src/account/roomList';
import { account, savedRooms, sessionStore } from '../../../../web/src/page/account';
import { failureOf } from './failureOf';

export { account, savedRooms };

const keysIn = (store: Storage) => ['tw.session', 'tw.synckey'].filter((k) => store.getItem(k) !== null);

/** Where the session lives now, and who it names. */
export function state() {
  return {
    user: account.user()?.email ?? null,
    local: keysIn(localStorage),
    session: keysIn(sessionStorage),
    remember: localStorage.getItem('tw.remember'),
    lastEmail: localStorage.getItem('tw.lastEmail'),
  };
}

export const register = (fields: RegisterFields) => failureOf(() => account.register(fields));
export const verify = (email: string, code: string, password: string) => failureOf(() => account.verify(email, code, password));
export const login = (email: string, password: string, remember: boolean) => failureOf(() => account.login(email, password, remember));

/** The shell's sync cycle after a sign-in: select the user's list, pull, merge, push. */
export async function syncAfterSignIn(): Promise<SavedRoom[]> {
  const user = account.user()?.id ?? null;
  savedRooms.selectRoomsKey(user);
  const merged = user === null ? null : await account.pullRooms(savedRooms.loadRooms(), user).catch(() => null);
  const rooms = merged ? savedRooms.replaceRooms(merged) : savedRooms.loadRooms();
  if (user !== null) await account.pushRooms(rooms, user);
  return rooms;
}

export async function joinAndPush(room: string, secret: string, title: string): Promise<SavedRoom[]> {
  return account.pushRooms(savedRooms.addRoom({ room, secret, title }), account.user()?.id ?? '');
}

export async function changePassword(current: string, password: string, code: string) {
  return failureOf(() => account.changePassword(current, password, code, savedRooms.loadRooms()));
}

/** Forgets this machine's copy of the user's list, as another machine would start. */
export function forgetLocalRooms(): void {
  localStorage.removeItem(`tw.rooms.${account.user()?.id}`);
  savedRooms.selectRoomsKey(account.user()?.id ?? null);
}

export const syncVer = () => sessionStore.loadSession()?.syncVer ?? null;

/** Uploads a 300 × 100 picture whose centre square alone is blue; returns what the service's photo shows. */
export async function uploadWidePhoto() {
  const canvas = document.createElement('canvas');
  canvas.width = 300;
  canvas.height = 100;
  const g = canvas.getContext('2d')!;
  g.fillStyle = '#ff0000';
  g.fillRect(0, 0, 300, 100);
  g.fillStyle = '#0000ff';
  g.fillRect(100, 0, 100, 100);
  const file = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), 'image/png'));
  let previewShown = false;
  const stop = account.subscribe(() => {
    previewShown ||= account.user()?.avatarUrl?.startsWith('data:image/jpeg;base64,') ?? false;
  });
  await account.uploadAvatar(file);
  stop();

  const url = account.user()?.avatarUrl ?? '';
  const image = new Image();
  image.crossOrigin = 'anonymous';
  await new Promise((done, fail) => {
    image.onload = done;
    image.onerror = fail;
    image.src = url;
  });
  const probe = document.createElement('canvas');
  probe.width = image.width;
  probe.height = image.height;
  const p = probe.getContext('2d')!;
  p.drawImage(image, 0, 0);
  const pixel = (x: number, y: number) => Array.from(p.getImageData(x, y, 1, 1).data.slice(0, 3));
  return { url, width: image.width, height: image.height, corners: [pixel(2, 2), pixel(125, 125)], previewShown };
}
