import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { createStaticServer } from '../../../devserver/src/staticFiles.ts';
import { launchBrowser } from '../lib/browser.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { listen } from '../lib/listen.ts';
import { buildTestPage } from '../lib/testPage.ts';

// The shared menus, confirmation and select on their test page, driven with Chromium's own
// pointer and keyboard.

const W = 1280;
const H = 720;
const MENU = '.menu.ctx:not(.select-menu)';
const LIST = '[role="listbox"]';

type Box = { left: number; top: number; right: number; bottom: number };

describe('menus, confirmation and select in Chromium', () => {
  let dir: string;
  let server: ReturnType<typeof createStaticServer>;
  let origin: string;
  let browser: Awaited<ReturnType<typeof launchBrowser>>;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'parlune-menus-page-'));
    await buildTestPage('tests/e2e/browser/pages/menus', dir, 'http://127.0.0.1:9');
    server = createStaticServer(dir);
    origin = `http://127.0.0.1:${await listen(server)}`;
    browser = await launchBrowser();
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await browser?.dispose();
    server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  async function open(zoom: number): Promise<Page> {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewportSize({ width: W, height: H });
    await page.goto(origin);
    await page.waitForFunction(() => 'ui' in window);
    await page.evaluate((z) => window.ui.setZoom(z), zoom);
    page.once('close', () => assert.deepEqual(errors, []));
    return page;
  }

  const log = (page: Page) => page.evaluate(() => window.ui.log.slice());
  const box = (page: Page, selector: string) =>
    page.evaluate((s) => {
      const el = document.querySelector(s);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }, selector) as Promise<Box | null>;
  /** Lets every task already queued (the overlays' 0 ms timers among them) and a frame run. */
  const settle = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  const near = (got: number, want: number, what: string) => assert.ok(Math.abs(got - want) < 1, `${what}: ${got}, expected ${want}`);

  // A title and four items (one a separator): estimated 174 px high, 200 px wide.
  for (const zoom of [1, 1.5]) {
    it(`a right click at the bottom-right corner at zoom ${zoom} keeps the menu 8 px inside the window`, async () => {
      const page = await open(zoom);
      await page.mouse.click(W - 2, H - 2, { button: 'right' });
      const menu = await box(page, MENU);
      assert.ok(menu, 'the menu opened');
      near(menu.left, W - 200 * zoom - 8, 'left');
      near(menu.top, H - 174 * zoom - 8, 'top');
      assert.ok(menu.right <= W - 8 + 0.5 && menu.bottom <= H - 8 + 0.5, `the box ends inside the window: ${JSON.stringify(menu)}`);
      if (zoom === 1.5) await page.screenshot({ path: join(ARTIFACTS, 'menus-context-menu.png') });
      await page.close();
    });
  }

  it('a disabled item runs nothing and keeps the menu; an enabled one closes it, then acts', async () => {
    const page = await open(1.5);
    await page.mouse.click(300, 200, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Invite to the room' }).click({ force: true });
    await settle(page);
    assert.ok(await box(page, MENU), 'the menu is still open');
    assert.deepEqual(await log(page), []);
    await page.getByRole('menuitem', { name: 'Block' }).click();
    assert.equal(await box(page, MENU), null);
    assert.deepEqual(await log(page), ['block']);
    await page.close();
  });

  it('the click that opens an anchored menu leaves it open under the anchor; an item that asks finds it gone', async () => {
    const page = await open(1.5);
    await page.locator('#account').click();
    await settle(page);
    const anchor = (await box(page, '#account'))!;
    const menu = await box(page, MENU);
    assert.ok(menu, 'the menu stayed open');
    near(menu.left, anchor.right, 'left');
    near(menu.top, anchor.bottom + 4, 'top');

    await page.getByRole('menuitem', { name: 'Sign out' }).click();
    assert.equal(await box(page, MENU), null);
    assert.ok(await box(page, '.modal.confirm'), 'the confirmation is shown');
    await page.screenshot({ path: join(ARTIFACTS, 'menus-confirm-danger.png') });
    await page.keyboard.press('Escape');

    await page.locator('#account').click();
    await settle(page);
    await page.mouse.click(200, 650);
    assert.equal(await box(page, MENU), null, 'a click outside closed it');
    assert.deepEqual(await log(page), ['closed']);
    await page.close();
  });

  const confirmCases: Array<[string, (page: Page) => Promise<unknown>, string[]]> = [
    ['Enter on the focused confirming button', (page) => page.keyboard.press('Enter'), ['yes', 'closed']],
    ['Enter while Cancel has the focus', async (page) => {
      await page.getByRole('button', { name: 'Cancel' }).focus();
      await page.keyboard.press('Enter');
    }, ['yes', 'closed']],
    ['Escape', (page) => page.keyboard.press('Escape'), ['closed']],
    ['a click on the backdrop', (page) => page.mouse.click(20, 20), ['closed']],
  ];
  for (const danger of [false, true]) {
    for (const [what, act, expected] of confirmCases) {
      it(`the ${danger ? 'danger' : 'plain'} confirmation: ${what} gives ${expected.join(', ')}`, async () => {
        const page = await open(1.5);
        await page.evaluate((d) => window.ui.confirm(d), danger);
        const yes = page.locator(danger ? '.btn.danger' : '.btn.primary');
        await page.waitForFunction((s) => document.activeElement === document.querySelector(s), danger ? '.btn.danger' : '.btn.primary');
        if (what === 'Escape' && !danger) await page.screenshot({ path: join(ARTIFACTS, 'menus-confirm-primary.png') });
        await act(page);
        await settle(page);
        assert.equal(await yes.count(), 0, 'the dialog went');
        assert.deepEqual(await log(page), expected);
        await page.close();
      });
    }
  }

  it('a select opens its list under its button and reports the choice', async () => {
    const page = await open(1.5);
    const button = page.getByRole('button', { name: 'Microphone' });
    await button.click();
    const at = (await box(page, '#devices .select-btn'))!;
    const list = await box(page, LIST);
    assert.ok(list, 'the list opened');
    near(list.left, at.left, 'left');
    near(list.top, at.bottom + 4, 'top');
    assert.equal(await page.getByRole('option', { selected: true }).innerText(), 'USB headset');
    await page.screenshot({ path: join(ARTIFACTS, 'menus-select.png') });
    await page.getByRole('option', { name: 'HDMI output' }).click();
    assert.equal(await box(page, LIST), null);
    assert.deepEqual(await log(page), ['device hdmi']);
    assert.equal(await button.innerText(), 'HDMI output');
    await page.close();
  });

  it('the wheel inside a long list scrolls it and keeps it open; scrolling the box around it closes it', async () => {
    const page = await open(1);
    await page.getByRole('button', { name: 'Speaker' }).click();
    await settle(page);
    const list = (await box(page, LIST))!;
    await page.mouse.move((list.left + list.right) / 2, (list.top + list.bottom) / 2);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction((s) => document.querySelector(s)!.scrollTop > 0, LIST);
    await settle(page);
    assert.ok(await box(page, LIST), 'the list stayed open');
    await page.getByRole('option', { name: 'Device 12' }).click();
    assert.deepEqual(await log(page), ['device d12']);

    await page.getByRole('button', { name: 'Speaker' }).click();
    await settle(page);
    const scroller = (await box(page, '.scroller'))!;
    await page.mouse.move(scroller.right - 20, scroller.bottom - 20);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction((s) => document.querySelector(s) === null, LIST);
    await page.close();
  });
});
