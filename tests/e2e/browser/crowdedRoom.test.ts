import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { chromiumGuest, WAIT, type ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CROWD_SIZES, fillRoom, fullRoomFaults, headContrasts, layoutOf, openRoom, ownSettings, press, settledAt } from '../lib/crowdedRoom.ts';
import { SMALL_SHARES, startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { png } from '../lib/png.ts';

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
    dev = await startDevserver({ shareSize: SMALL_SHARES });
    owner = await chromiumGuest(dev.web, OWNER, 'en');
    people.push(owner);
    const code = await openRoom(owner);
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
    const hands = { click: (x: number, y: number) => page.mouse.click(x, y), escape: () => page.keyboard.press('Escape') };
    const faults: string[] = [];
    for (const { width, height } of CROWD_SIZES) {
      await page.setViewportSize({ width, height });
      await settledAt(page, { width, height });
      await page.screenshot({ path: join(shots, `room-${width}x${height}-chromium.png`) });
      faults.push(...(await fullRoomFaults(page, hands, { width, height })));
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

  it('closes an open select list on a click elsewhere in the settings dialog, the list inside the window', async () => {
    const page = owner.page;
    await page.setViewportSize({ width: 960, height: 640 });
    await settledAt(page, { width: 960, height: 640 });
    await page.locator(`.topbar-right .icon-only[title="${en.settings}"]`).click();
    await page.locator('.modal.settings').waitFor(WAIT);
    await page.locator('.modal.settings .select-btn').first().click();
    await page.locator('.select-menu').waitFor(WAIT);
    assert.deepEqual(await layoutOf(page).outside('.select-menu'), []);
    // The dialog keeps its clicks from the backdrop; the list still hears this one.
    await page.locator('.modal.settings .set-head').click();
    await page.locator('.select-menu').waitFor({ state: 'detached', ...WAIT });
    assert.equal(await page.locator('.modal.settings').count(), 1, 'the dialog stays open');
    await page.keyboard.press('Escape');
    await page.locator('.modal.settings').waitFor({ state: 'detached', ...WAIT });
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

  it('shows a toast raised in a dialog above its backdrop, and clear of the control bar', async () => {
    const page = owner.page;
    const hands = { click: (x: number, y: number) => page.mouse.click(x, y), escape: () => page.keyboard.press('Escape') };
    // On, off and on again: the room stays persistent.
    for (const { width, height } of CROWD_SIZES) {
      await page.setViewportSize({ width, height });
      await settledAt(page, { width, height });
      await press(page, hands, '.room-head > .icon-only', en.roomSettings);
      // Making the room persistent toasts from the dialog, and the head then shows the room's badge.
      const was = await page.locator('.modal [role="switch"]').getAttribute('aria-checked');
      await press(page, hands, '.modal [role="switch"]');
      const text = was === 'true' ? 'The room is no longer persistent.' : 'The room is now persistent.';
      await page.waitForFunction((want) => document.querySelector('.toast')?.textContent === want, text, WAIT);
      const toast = await page.evaluate(() => {
        const el = document.querySelector<HTMLElement>('.toast')!;
        const r = el.getBoundingClientRect();
        const bar = document.querySelector('.controls')!.getBoundingClientRect();
        // The toast takes no clicks; for a moment it does, to find what is drawn on top there.
        el.style.pointerEvents = 'auto';
        const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        el.style.pointerEvents = '';
        return { top: !!hit && el.contains(hit), clear: r.bottom <= bar.top || r.top >= bar.bottom };
      });
      assert.deepEqual(toast, { top: true, clear: true }, `${width}×${height}: the toast "${text}"`);
      await page.screenshot({ path: join(shots, `room-toast-${width}x${height}-chromium.png`) });
      await page.keyboard.press('Escape');
      await page.locator('.modal-backdrop').waitFor({ state: 'detached', ...WAIT });
    }
    await owner.page.locator('.room-head .badge.persistent').waitFor(WAIT);
  });

  // Last: it leaves the owner in Turkish and the light theme.
  it('holds with moderation tags and push-to-talk on, then in Turkish and the light theme', async () => {
    const page = owner.page;
    const hands = { click: (x: number, y: number) => page.mouse.click(x, y), escape: () => page.keyboard.press('Escape') };
    const faults: string[] = [];
    for (const [turkish, state] of [[false, 'ptt'], [true, 'ptt-tr-light']] as const) {
      await ownSettings(page, hands, turkish);
      for (const { width, height } of CROWD_SIZES) {
        await page.setViewportSize({ width, height });
        await settledAt(page, { width, height });
        const name = `room-${state}-${width}x${height}`;
        await page.screenshot({ path: join(shots, `${name}-chromium.png`) });
        const shot = () => page.screenshot({ path: join(shots, `${name}-emoji-chromium.png`) });
        faults.push(...(await fullRoomFaults(page, hands, { width, height }, shot)).map((f) => `${state}, ${f}`));
      }
    }
    assert.deepEqual(faults, []);
  });

  it('keeps the room head and the warn tone readable in the light theme and over each picture', async () => {
    const page = owner.page;
    const hands = { click: (x: number, y: number) => page.mouse.click(x, y), escape: () => page.keyboard.press('Escape') };
    await page.setViewportSize({ width: 1920, height: 1080 });
    await settledAt(page, { width: 1920, height: 1080 });
    await page.mouse.move(0, 0);
    const measured = await headContrasts(page, hands, () => page.screenshot(), (where) => page.screenshot({ path: join(shots, `room-head-${where}-chromium.png`) }));
    writeFileSync(join(shots, 'room-head-contrast-chromium.json'), JSON.stringify(measured.seen, null, 2));
    assert.deepEqual(measured.low, []);
  });
});
