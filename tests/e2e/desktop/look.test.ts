import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { en } from '../../../web/src/i18n/en.ts';
import { reloadWith } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { fakeMicrophone } from '../lib/fakeMicrophone.ts';
import { until } from '../lib/patience.ts';
import { ARTIFACTS, WEB_DIST } from '../lib/paths.ts';
import { assertScreenSound, type ScreenKeys } from '../lib/screenCheck.ts';
import { clickOn, typeInto } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The look of the application in the desktop window: the window's own engine, app scheme and
// content policy, on the real screens the program shows.

const q = JSON.stringify;
const GUEST = { 'tw.guest': 'true', 'tw.guestName': q('Ada') };
const FRAME = ['.titlebar', '.topbar', '.sidebar', '.user-chip'];

// Noted from the document's start on: a font or picture the policy refused shows up here.
const NOTE_VIOLATIONS = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`;

describe('the look of the application in the desktop window', () => {
  const mic = mkdtempSync(join(tmpdir(), 'parlune-look-mic-'));
  const desktop = useDesktop({
    program: { env: () => ({ QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${fakeMicrophone(mic)}` }) },
  });
  const shots = join(ARTIFACTS, 'look');
  before(async () => {
    mkdirSync(shots, { recursive: true });
    await desktop.page.send('Page.enable');
    await desktop.page.send('Page.addScriptToEvaluateOnNewDocument', { source: NOTE_VIOLATIONS });
  });
  after(() => rmSync(mic, { recursive: true, force: true }));

  /** The application loaded again with `stored` alone in its storage, its fonts and pictures loaded and two frames drawn. */
  async function load(stored: Record<string, string>, screen: string): Promise<void> {
    await desktop.page.evaluate('(localStorage.clear(), true)');
    await reloadWith(desktop.page, stored);
    await until(`the ${screen}`, () => desktop.page.evaluate(`document.querySelector(${q(screen)}) !== null && [...document.images].every((i) => i.complete) && document.fonts.status === 'loaded'`));
    await drawn();
  }
  const drawn = () => desktop.page.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');

  async function shot(name: string, keys: ScreenKeys): Promise<void> {
    await drawn();
    await assertScreenSound(desktop.page, name, keys);
    await settledScreenshot(desktop.display, desktop.windowId, join(shots, `window-${name}.png`));
  }

  async function openRoom(): Promise<void> {
    await typeInto(desktop.page, `.home input[placeholder=${q(en.roomNamePlaceholder)}]`, 'Den');
    await clickOn(desktop.page, 'form.action-card button[type="submit"]', en.openRoom);
    await until('the room is open', () => desktop.page.evaluate(`document.querySelector('.shell[data-view="room"] .invite-code') !== null && document.querySelector('.connecting-overlay') === null`));
  }

  it('loads both font families and every picture from the app origin, with nothing refused by the policy', async () => {
    await load({}, '.welcome-hero');
    const pictures = readdirSync(join(WEB_DIST, 'assets')).filter((f) => /^(field-\d|logo|lune)-.*\.(webp|png)$/.test(f)).sort();
    assert.equal(pictures.length, 5, pictures.join(' '));
    const got = await desktop.page.evaluate<{ protocol: string; manrope: boolean; bricolage: boolean; widths: number[]; pictures: unknown[]; violations: string[] }>(`(async () => {
      await Promise.all(['600 16px "Manrope Variable"', '700 16px "Bricolage Grotesque Variable"'].map((f) => document.fonts.load(f)));
      const pictures = await Promise.all(${q(pictures)}.map((name) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve([name.match(/^(field-\\d|logo|lune)/)[1], new URL(img.src).origin === location.origin, img.naturalWidth, img.naturalHeight]);
        img.onerror = () => resolve([name, 'failed']);
        img.src = '/assets/' + name;
      })));
      return {
        protocol: location.protocol,
        manrope: document.fonts.check('600 16px "Manrope Variable"'),
        bricolage: document.fonts.check('700 16px "Bricolage Grotesque Variable"'),
        // The width axis of the display face: a 75% heading is narrower than a 100% one.
        widths: [75, 100].map((w) => {
          const s = document.createElement('span');
          s.style.cssText = 'font: 700 40px "Bricolage Grotesque Variable"; font-stretch: ' + w + '%; position: absolute';
          s.textContent = 'Parlune rooms';
          document.body.append(s);
          const width = s.offsetWidth;
          s.remove();
          return width;
        }),
        pictures,
        violations: window.__violations,
      };
    })()`);
    const { widths, ...rest } = got;
    assert.deepEqual(rest, {
      protocol: 'app:',
      manrope: true,
      bricolage: true,
      pictures: [['field-1', true, 1920, 1080], ['field-2', true, 1920, 1080], ['field-3', true, 1920, 1080], ['logo', true, 720, 235], ['lune', true, 738, 635]],
      violations: [],
    });
    assert.ok(widths[0]! < widths[1]! * 0.9, `no width axis: ${widths}`);
  });

  it('shows the welcome and home screens in each theme and tint, and the settings dialog', async () => {
    for (const theme of ['dark', 'light']) {
      await load({ 'tw.theme': theme }, '.welcome');
      await shot(`welcome-${theme}`, { shows: ['.titlebar', '.welcome h1', '.welcome input[type=email]', '.welcome button[type=submit]'], behind: ['.welcome-hero'] });
      for (const bg of ['navy', 'gray', 'violet']) {
        await load({ ...GUEST, 'tw.theme': theme, 'tw.bg': bg }, '.home .home-cards');
        await shot(`home-${theme}-${bg}`, { shows: [...FRAME, '.home-head h1', '.home-cards > :nth-child(1)', '.profile-card'] });
      }
      await clickOn(desktop.page, '.topbar .user-chip');
      await until('the account menu', () => desktop.page.evaluate(`document.querySelector('.menu.ctx') !== null`));
      await shot(`account-menu-${theme}`, { shows: [...FRAME, '.menu.ctx'] });
      await clickOn(desktop.page, '.menu.ctx > button', en.settings);
      await until('the settings', () => desktop.page.evaluate(`document.querySelector('.modal.settings') !== null`));
      await shot(`settings-${theme}`, { shows: ['.titlebar', '.modal.settings'] });
    }
  });

  it('zooms to 0.953 at its default size, narrows the control bar there, and shows the room in both themes', async () => {
    for (const theme of ['dark', 'light']) {
      await load({ ...GUEST, 'tw.theme': theme }, '.home .home-cards');
      await openRoom();
      const got = await desktop.page.evaluate(`({
        size: [innerWidth, innerHeight],
        zoom: document.documentElement.style.getPropertyValue('--ui-zoom'),
        gap: getComputedStyle(document.querySelector('.controls')).columnGap,
        label: getComputedStyle(document.querySelector('.controls .compact .lbl')).display,
      })`);
      assert.deepEqual(got, { size: [1280, 820], zoom: '0.953', gap: '8px', label: 'none' });
      await shot(`room-${theme}`, {
        shows: [...FRAME, '.room-head', '.invite .invite-code', '.stats', '.chat', '.controls', '.controls .btn.danger'],
        behind: theme === 'dark' ? ['.hero-bg'] : [],
      });
      await clickOn(desktop.page, '.controls .btn.danger');
      await until('the home screen again', () => desktop.page.evaluate(`document.querySelector('.shell[data-view="home"]') !== null`));
    }
  });
});
