import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { guestJoins, peerOpens, storeHistory, storeLines, type Browser, type PeerPage } from '../lib/chatRoom.ts';
import { WAIT } from '../lib/journey.ts';
import { listen } from '../lib/listen.ts';
import { ARTIFACTS, DEV_PORT, WEB_DIST } from '../lib/paths.ts';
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
    await drawnAt(page, 'bottom', 'stored line 1199.');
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

  it('stays at its bottom when the window is resized, and where the reader scrolled to once they scrolled up', async () => {
    const opened = await peerOpens(h, 'Peer');
    await storeHistory(h, opened, Array.from({ length: 300 }, (_, i) => `stored line ${i}.`));
    const { browser, page } = await guestJoins(webOrigin, opened.code, 'Reader', { width: 1920, height: 1080 });
    browsers.push(browser);
    await drawnAt(page, 'bottom', 'stored line 299.');
    for (const size of [{ width: 1280, height: 820 }, { width: 960, height: 640 }, { width: 1920, height: 1080 }, { width: 960, height: 640 }]) {
      await page.setViewportSize(size);
      await drawnAt(page, 'bottom', 'stored line 299.');
    }

    // Scrolled up to read, the reader keeps their line through a resize.
    await page.evaluate(() => void (document.querySelector('.chat .log')!.scrollTop = 0));
    await drawnAt(page, 'top', 'stored line 0.');
    await page.setViewportSize({ width: 1280, height: 820 });
    // Two frames after the page took its new size: the log has heard of its own by then.
    await page.waitForFunction(() => innerHeight === 820, null, WAIT);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await drawnAt(page, 'top', 'stored line 0.');
    // A new line brings the log down to its bottom again.
    await send(opened.peer, 'live line after the resize.');
    await drawnAt(page, 'bottom', 'live line after the resize.');
  });

  it('keeps each line of a peer in its order and inside the log, whatever the peer writes or is named', async () => {
    const opened = await peerOpens(h, 'Peer');
    h.dev.rooms.get(opened.room)!.motd = 'M'.repeat(10_600);
    const LONG_NAME = 'N'.repeat(4_000);
    await storeLines(h, opened, [
      { from: 'Bo', text: 'مرحبا 123' },
      { from: LONG_NAME, text: 'hello from a long name' },
      { from: 'Bo', text: `w${'o'.repeat(3_000)}rd` },
      { from: 'Bo', file: { name: 'evil\u202Egnp.exe', mime: 'application/octet-stream', size: 10 } },
    ]);
    const { browser, page } = await guestJoins(webOrigin, opened.code, 'Reader', { width: 960, height: 640 });
    browsers.push(browser);
    await page.locator('.chat .log .filechip').waitFor(WAIT);
    await page.locator('.chat .log .msg.sys', { hasText: 'MMMM' }).waitFor(WAIT);
    // The log shows its foot, where the newest line is.
    await drawnAt(page, 'bottom', 'MMMM');
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'chat-peer-texts-960-chromium.png') });

    type Box = { left: number; right: number; top: number; bottom: number; rows: number };
    type Drawn = { who: Box; text: Box | null; ts: Box | null; fname: string | null };
    // Written as text: the page gets no helpers of the test's compiler.
    // The message text is found as text, whatever elements hold it.
    const lines = await page.evaluate<Drawn[]>(`(() => {
      const box = (rects) => {
        if (!rects.length) return null;
        return {
          left: Math.min(...rects.map((r) => r.left)), right: Math.max(...rects.map((r) => r.right)),
          top: Math.min(...rects.map((r) => r.top)), bottom: Math.max(...rects.map((r) => r.bottom)), rows: rects.length,
        };
      };
      const rectsOf = (e) => (e ? Array.from(e.getClientRects()) : []);
      const textRects = (m) => {
        const rects = [];
        const walk = document.createTreeWalker(m, NodeFilter.SHOW_TEXT);
        for (let n = walk.nextNode(); n; n = walk.nextNode()) {
          if (n.parentElement.closest('.who, .ts, .filechip, button') || !n.textContent.trim()) continue;
          const range = document.createRange();
          range.selectNodeContents(n);
          rects.push(...range.getClientRects());
        }
        return rects;
      };
      return Array.from(document.querySelectorAll('.chat .log .msg:not(.sys)')).map((m) => ({
        who: box(rectsOf(m.querySelector('.who'))),
        text: box(textRects(m)),
        ts: box(rectsOf(m.querySelector('.ts'))),
        fname: m.querySelector('.fname')?.textContent ?? null,
      }));
    })()`);
    const [rtl, named, word, file] = lines;
    // The sender, the text and the time run left to right, also around right-to-left text.
    assert.ok(rtl!.who.right <= rtl!.text!.left + 1 && rtl!.text!.right <= rtl!.ts!.left + 1, `order of ${JSON.stringify(rtl)}`);
    // The sender's name and its " :" stay on one line: a long name gives way, a long word wraps after it.
    for (const line of [named, word]) assert.equal(line!.who.rows, 1, `the sender on one line: ${JSON.stringify(line)}`);
    assert.ok(named!.who.bottom - named!.who.top < 40, `a 4,000-character name takes one line: ${JSON.stringify(named!.who)}`);
    assert.ok(word!.text!.top >= word!.who.top - 1, 'the long word starts beside or below the sender');
    // A file name's controls are shown, not obeyed.
    assert.equal(file!.fname, 'evil[U+202E]gnp.exe');

    // No element of the chat is wider than the log, and the page is no wider than the window.
    const overflow = await page.evaluate(() => {
      const log = document.querySelector('.chat .log')!.getBoundingClientRect();
      const out = Array.from(document.querySelectorAll('.chat .log *'))
        .filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width > 0 && (r.left < log.left - 1 || r.right > log.right + 1);
        })
        .map((e) => `${e.tagName}.${e.className}`);
      return { out, page: document.documentElement.scrollWidth, window: innerWidth, motd: document.querySelector('.chat .log .msg.sys')!.textContent!.length };
    });
    assert.deepEqual(overflow.out, []);
    assert.ok(overflow.page <= overflow.window, `page ${overflow.page} wide in a window of ${overflow.window}`);
    // The message of the day is shown cut, not as a wall of 10,600 characters.
    assert.ok(overflow.motd < 600, `message of the day of ${overflow.motd} characters`);
  });
});
