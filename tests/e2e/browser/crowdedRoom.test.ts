import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { chromiumGuest, WAIT, type ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CLICKABLE, CROWD_SIZES, fillRoom, layoutOf, settledAt } from '../lib/crowdedRoom.ts';
import { startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';

// The room screen of the built interface in Chromium with the room full: five people, the owner
// with everyone's statistics shown, a screen on the stage. At each window size every control is
// where a click reaches it, every panel and menu opens inside the window, and nothing is wider
// than the box it sits in.

const OWNER = 'Ada Augusta King-Noel Lovelace';

describe('a full room in Chromium at every window size', () => {
  let dev: Devserver;
  let owner: ChromiumPerson;
  const people: ChromiumPerson[] = [];
  const shots = join(ARTIFACTS, 'crowded-room');

  before(async () => {
    mkdirSync(shots, { recursive: true });
    dev = await startDevserver();
    owner = await chromiumGuest(dev.web, OWNER, 'en');
    people.push(owner);
    await owner.page.getByPlaceholder(en.roomNamePlaceholder).fill('Harvest night');
    await owner.page.locator('form.action-card button[type="submit"]', { hasText: en.openRoom }).click();
    await owner.page.locator('.shell[data-view="room"] .invite-code').waitFor(WAIT);
    await owner.page.locator('.connecting-overlay').waitFor({ state: 'detached', ...WAIT });
    const code = (await owner.page.locator('.invite-code').innerText()).trim();
    people.push(...(await fillRoom(dev.web, code)));
    await owner.page.waitForFunction(() => document.querySelector('.room-head .badge.people')?.textContent?.startsWith('5 / 6'), null, WAIT);
    await owner.page.waitForFunction(() => (document.querySelector<HTMLVideoElement>('.share-tile video')?.videoWidth ?? 0) > 0, null, WAIT);
    await owner.page.locator('.stats-toggle', { hasText: en.allPeers.replace('{n}', '4') }).click();
    await owner.page.locator('.stats-toggle.open').waitFor(WAIT);
  });
  after(async () => {
    for (const who of people) await who.browser.dispose();
    await dev?.stop();
  });

  it('keeps every control reachable and every panel and menu inside the window', async () => {
    const page = owner.page;
    const layout = layoutOf(page);
    const faults: string[] = [];
    /** Whether the element's turn settles at half a circle (a drop-down caret while its menu is open). */
    const turned = (selector: string) =>
      page
        .waitForFunction((sel) => {
          const m = /^matrix\(([-\d.e]+)/.exec(getComputedStyle(document.querySelector(sel)!).transform);
          return m !== null && Math.abs(Number(m[1]) + 1) < 1e-6;
        }, selector, { timeout: 30_000 })
        .then(() => true, () => false);
    const click = async (selector: string) => {
      const at = await layout.centre(selector);
      assert.ok(at, `${selector} is on the screen`);
      await page.mouse.click(at.x, at.y);
    };
    /**
     * Opens a panel or menu by a click on `opener`, checks that it lies inside the window (or
     * `within`) with nothing wider than it, that its opener's caret turned, and closes it.
     */
    const opened = async (size: string, opener: string, shown: string, { within, caret }: { within?: string; caret?: string } = {}) => {
      const blocked = await layout.blocked(opener, true);
      if (blocked.length) return void faults.push(`${size}: cannot open ${shown}: ${blocked.join('; ')}`);
      await click(opener);
      await page.locator(shown).first().waitFor(WAIT);
      for (const f of [...(await layout.outside(shown, within)), ...(await layout.wider(shown))]) faults.push(`${size}, ${shown} open: ${f}`);
      if (caret && !(await turned(`${opener} ${caret}`))) faults.push(`${size}: the caret of ${opener} did not turn while ${shown} was open`);
      await page.keyboard.press('Escape');
      // The device menus stay open on Escape; a click on the room's head closes any menu.
      if (await page.locator(shown).count()) await click('.room-head h1');
      await page.locator(shown).waitFor({ state: 'detached', ...WAIT });
    };

    for (const { width, height } of CROWD_SIZES) {
      const size = `${width}×${height}`;
      await page.setViewportSize({ width, height });
      await settledAt(page, { width, height });
      assert.equal(await layout.count('.stats tbody tr'), 5, `${size}: the owner sees everyone's row`);
      assert.equal(await layout.count('.share-tile'), 1, `${size}: the share is on the stage`);
      for (const { selector, scrolls } of CLICKABLE) for (const f of await layout.blocked(selector, scrolls)) faults.push(`${size}: ${f}`);
      for (const f of await layout.wider()) faults.push(`${size}: ${f}`);
      // The background picture fills the main column behind the cards.
      for (const f of await layout.outside('.main', '.main > .hero-bg')) faults.push(`${size}: the picture layer does not cover the main column: ${f}`);
      const picture = await page.evaluate(() => getComputedStyle(document.querySelector('.main > .hero-bg')!).backgroundImage);
      if (!/url\(.*field-\d/.test(picture)) faults.push(`${size}: the main column shows no picture (${picture})`);
      await page.screenshot({ path: join(shots, `room-${width}x${height}-chromium.png`) });

      await opened(size, `.effects > .btn`, '.effects-panel', { within: '.main', caret: '.caret-ic' });
      await opened(size, '.controls .ctl-split:nth-of-type(1) .caret', '.controls .menu.up', { caret: '.icon' });
      await opened(size, '.controls .ctl-split:nth-of-type(2) .caret', '.controls .menu.up', { caret: '.icon' });
      await opened(size, '.stats tbody tr:last-child td.actions button', '.menu.ctx');
      await opened(size, '.stats tbody tr:nth-child(2) td.actions button', '.menu.ctx');
      await opened(size, '.user-chip', '.menu.ctx', { caret: '.chip-caret' });
    }
    assert.deepEqual(faults, []);
  });

  it('answers the pointer on switched-on buttons', async () => {
    const page = owner.page;
    await page.setViewportSize({ width: 1280, height: 820 });
    await settledAt(page, { width: 1280, height: 820 });
    // The dark theme's hover of every button but the primary and danger ones: --border-2, #2a3772.
    const hovered = 'rgb(42, 55, 114)';
    for (const label of [en.micOn, en.noiseOn]) {
      const box = (await page.locator('.controls .btn.on', { hasText: label }).boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForFunction(([text, want]) => {
        const el = Array.from(document.querySelectorAll('.controls .btn.on')).find((e) => e.textContent === text);
        return !!el && getComputedStyle(el).backgroundColor === want;
      }, [label, hovered] as const, WAIT);
    }
    await page.mouse.move(0, 0);
  });

  it('keeps the log at its bottom when a received picture gets its height', async () => {
    const page = owner.page;
    await page.setViewportSize({ width: 1280, height: 820 });
    await settledAt(page, { width: 1280, height: 820 });
    const sender = people[1]!;
    await sender.page.locator('.chat input[type="file"]').setInputFiles({ name: 'field-map.png', mimeType: 'image/png', buffer: png(900, 1400) });
    await page.waitForFunction(() => {
      const img = document.querySelector<HTMLImageElement>('.log img.chat-img[alt="field-map.png"]');
      return !!img && img.complete && img.naturalHeight > 0;
    }, null, WAIT);
    // The picture's load ran in the task that completed it; a drawn frame later the log is measured.
    const left = await page.evaluate(() => new Promise<number>((done) => requestAnimationFrame(() => {
      const log = document.querySelector('.log')!;
      done(log.scrollHeight - log.scrollTop - log.clientHeight);
    })));
    assert.ok(left <= 1, `the log ends ${left} px above its bottom`);
    await page.screenshot({ path: join(shots, 'room-picture-1280x820-chromium.png') });
  });
});

/** A PNG of one colour, `width` by `height` pixels, as a sender's file. */
function png(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, Buffer.from([200, 140, 40]))]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}
