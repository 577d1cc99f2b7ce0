import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { guestJoins, peerOpens, storeHistory, type Browser, type PeerPage } from '../lib/chatRoom.ts';
import { WAIT } from '../lib/journey.ts';
import { listen } from '../lib/listen.ts';
import { DEV_PORT, WEB_DIST } from '../lib/paths.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';

// The room chat of the built interface in Chromium, a guest beside a peer that sends what the test
// asks (the room controller's test page), in rooms of the in-process devserver.

let h: RoomHarness;
let web: ReturnType<typeof createStaticServer>;
let webOrigin: string;
const browsers: Browser[] = [];

/** Waits until the line drawn at the top or the foot of the log holds `text`. */
const drawnAt = (page: Page, where: 'top' | 'bottom', text: string) => page.waitForFunction(([w, t]) => {
  const log = document.querySelector('.chat .log')!.getBoundingClientRect();
  const hit = document.elementFromPoint(log.left + 40, w === 'top' ? log.top + 16 : log.bottom - 10);
  return hit?.closest('.msg')?.textContent?.includes(t!) ?? false;
}, [where, text] as const, WAIT);

const send = (peer: Page, text: string) => peer.evaluate((t) => (window as unknown as PeerPage).room.call('sendChat', t), text);

describe('the room chat of the interface in Chromium', () => {
  before(async () => {
    h = await startRoomHarness({ port: DEV_PORT, page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
    web = createStaticServer(WEB_DIST);
    webOrigin = `http://127.0.0.1:${await listen(web)}/`;
  });
  after(async () => {
    for (const b of browsers) await b.dispose();
    web?.closeAllConnections();
    web?.close();
    await h?.stop();
  });

  it('shows a long history and the lines after it in order, the newest at the bottom and the oldest at the top', async () => {
    const opened = await peerOpens(h, 'Peer');
    const history = Array.from({ length: 1_200 }, (_, i) => `stored line ${i}.`);
    await storeHistory(h, opened, history);
    const { browser, page } = await guestJoins(webOrigin, opened.code, 'Reader');
    browsers.push(browser);
    await page.waitForFunction((n) => document.querySelectorAll('.chat .log .msg').length >= n, history.length, WAIT);
    for (let i = 0; i < 3; i++) {
      await send(opened.peer, `live line ${i}.`);
      await page.waitForFunction((t) => Array.from(document.querySelectorAll('.chat .log .msg')).at(-1)?.textContent?.includes(t), `live line ${i}.`, WAIT);
    }
    const texts = await page.evaluate(() => Array.from(document.querySelectorAll('.chat .log .msg:not(.sys)')).map((m) => m.textContent!));
    assert.deepEqual(texts.map((t) => /(stored|live) line \d+\./.exec(t)?.[0]), [...history, 'live line 0.', 'live line 1.', 'live line 2.']);

    // The log followed the lines down: the newest is what the reader sees at its foot.
    await page.waitForFunction(() => {
      const log = document.querySelector('.chat .log')!;
      return log.scrollHeight - log.scrollTop - log.clientHeight < 2;
    }, null, WAIT);
    await drawnAt(page, 'bottom', 'live line 2.');
    // Scrolled to the top, the oldest stored line is drawn there.
    await page.evaluate(() => void (document.querySelector('.chat .log')!.scrollTop = 0));
    await drawnAt(page, 'top', 'stored line 0.');
  });
});
