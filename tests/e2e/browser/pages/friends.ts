// Runs in Chromium, bundled by lib/webModules.ts: the account and friends wiring of the
// interface against the running devserver, with the page's real storage and Web Crypto.
import { account, keyHolder } from '../../../../web/src/page/account';
import type { OpenRoom } from '../../../../web/src/social/friendLists';
import { friendsService, openForUser } from '../../../../web/src/page/friends';
import { failureOf } from './failureOf';

export { account };

const { actions } = friendsService;

export const register = (email: string, displayName: string, handle: string, password: string) =>
  failureOf(() => account.register({ email, password, displayName, firstName: displayName, lastName: 'E2E', handle }));
export const verify = (email: string, code: string, password: string) => failureOf(() => account.verify(email, code, password));

/** What the shell does once signed in: the friends loop follows the user and the open room. */
export function follow(room: OpenRoom | null): void {
  friendsService.setRoom(room);
  friendsService.setUser(account.user(), (pubKey, encPriv) => account.storeKeys(pubKey, encPriv));
}

export const setRoom = (room: OpenRoom | null) => friendsService.setRoom(room);

export async function signOut(): Promise<void> {
  await account.logout();
  friendsService.setUser(null, () => Promise.resolve());
}

export const state = () => friendsService.state();
export const keyHeld = () => keyHolder.get() !== null;
export const published = () => typeof account.user()?.pubKey === 'string';

export async function refreshed() {
  await actions.refresh();
  return friendsService.state();
}

/** Runs a friend action by name; null on success, else the error's code and status. */
export const act = (name: keyof typeof actions, ...args: unknown[]) =>
  failureOf(() => (actions[name] as (...a: unknown[]) => Promise<unknown>)(...args));

export const request = (to: string) => actions.request(to);
export const lookup = (text: string) => actions.lookup(text);

/** Invites the friend named `displayName` as the friend list shows them. */
export function invite(displayName: string, roomCode: string, inviteCode: string) {
  const friend = friendsService.state().friends.find((f) => f.displayName === displayName);
  return failureOf(() => actions.invite(friend!, roomCode, inviteCode));
}

export const open = (blob: string) => openForUser(blob);

/** The envelope with one byte of its ciphertext changed. */
export function tampered(blob: string): string {
  const envelope = JSON.parse(blob) as { ct: string };
  const bytes = Uint8Array.from(atob(envelope.ct), (c) => c.charCodeAt(0));
  bytes[0]! ^= 1;
  return JSON.stringify({ ...envelope, ct: btoa(String.fromCharCode(...bytes)) });
}
