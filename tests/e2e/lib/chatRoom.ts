import type { Page } from 'playwright-core';
import type { StoredChat } from '../../../devserver/src/rooms/roomStore.ts';
import { en } from '../../../web/src/i18n/en.ts';
import { launchBrowser } from './browser.ts';
import type { ControllerPage } from './controllerPage.ts';
import { inRoom, joinByCode, onHome, WAIT } from './journey.ts';
import type { RoomHarness } from './rooms.ts';

// The built interface as a guest in a room of the in-process devserver, beside a peer that is the
// room controller's test page (pages/roomController): for chat that no person could type.

export type PeerPage = {
  room: ControllerPage & {
    call(op: string, ...args: unknown[]): Promise<unknown>;
    seal(secret: string, values: unknown[]): Promise<string[]>;
  };
};

export interface Opened {
  peer: Page;
  room: string;
  secret: string;
  code: string;
  /** The peer's identity, which the service names as the sender of its stored lines. */
  peerId: string;
}

/** The peer opens a room under `name`. */
export async function peerOpens(h: RoomHarness, name: string): Promise<Opened> {
  // The page's name makes its client id, which is lower case.
  const peer = await h.page(name.toLowerCase());
  const joined = await peer.evaluate((n) => (window as unknown as PeerPage).room.join({ title: 'Chat', name: n, micOn: false, noise: false }), name);
  if (!joined) throw new Error(`${name} could not open a room`);
  const peerId = await peer.evaluate(() => (window as unknown as PeerPage).room.cid);
  const { room, secret } = joined.invite;
  return { peer, room, secret, code: `${room}-${secret}`, peerId };
}

/** A line of the stored history: a text, or a file's header, and who sent it. */
export type StoredLine = { from: string } & ({ text: string } | { file: { name: string; mime: string; size: number } });

/**
 * Lines of the room's stored history, sealed with its chat key as a member's client seals them,
 * put straight into the stand-in's store: how much history the service keeps is the service's.
 */
export async function storeLines(h: RoomHarness, opened: Opened, lines: readonly StoredLine[]): Promise<void> {
  const start = Date.now() - lines.length * 1_000;
  const sealedOf = lines.map((line, i) => {
    const id = `${(start + i * 1_000).toString(36)}-h${i}`;
    const ts = start + i * 1_000;
    return 'text' in line ? { id, ts, kind: 'text' as const, value: { t: 'text', id, text: line.text, ts } } : { id, ts, kind: 'file' as const, value: { id, ts, ...line.file } };
  });
  // Sealed by the peer's page, with the interface's own sealing.
  const payloads = await opened.peer.evaluate(
    ([secret, values]) => (window as unknown as PeerPage).room.seal(secret as string, values as unknown[]),
    [opened.secret, sealedOf.map((e) => e.value)] as const,
  );
  const stored = h.dev.rooms.get(opened.room)!;
  for (const [i, { id, ts, kind }] of sealedOf.entries()) {
    stored.chat.push({ id, kind, payload: payloads[i]!, from: lines[i]!.from, fromId: opened.peerId, ts } satisfies StoredChat);
  }
}

/** Text lines of the stored history, all from `from`. */
export const storeHistory = (h: RoomHarness, opened: Opened, texts: readonly string[], from = 'Peer') =>
  storeLines(h, opened, texts.map((text) => ({ from, text })));

export type Browser = Awaited<ReturnType<typeof launchBrowser>>;

/** A guest named `name` in a browser of its own joins by the code through the screens; the caller disposes of the browser. */
export async function guestJoins(web: string, code: string, name: string, size = { width: 1280, height: 820 }): Promise<{ browser: Browser; page: Page }> {
  const browser = await launchBrowser([], [], 'en-US');
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT.timeout);
  await page.setViewportSize(size);
  await page.goto(web, WAIT);
  await page.getByRole('button', { name: en.continueGuest }).click();
  const who = { name, lang: 'en' as const, t: en, page };
  await onHome(who);
  await page.getByLabel(en.guestName).fill(name);
  await joinByCode(who, code);
  await inRoom(who);
  return { browser, page };
}
