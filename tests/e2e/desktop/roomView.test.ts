import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { evaluateAcrossNavigation } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { PATIENCE_MS, until as patiently } from '../lib/patience.ts';
import { ARTIFACTS, ROOMVIEW_PAGE, ROOMVIEW_SHELL } from '../lib/paths.ts';
import { exitCodeOf } from '../lib/process.ts';
import { until, type Evaluates } from '../lib/rooms.ts';
import { startShell } from '../lib/shell.ts';
import { centreOf } from '../lib/windowScreen.ts';
import { screenshot } from '../lib/x11.ts';

// The room screen in the desktop window at its default size (the program variant that serves the
// shell with probes for its home screen and top bar), with a second person in Chromium.

const JOIN = (code: string | null) =>
  `window.panels.HomeScreen.onJoin(${JSON.stringify(code)}, false, 'Den'), true`;
const inviteCode = () => {
  const text = document.querySelector('.shell[data-view="room"] .invite-code')?.textContent ?? '';
  return /^\w{6}-\w+$/.test(text) ? text : '';
};
const peopleBadge = () => document.querySelector('.room-head .badge.ic')?.textContent ?? '';
const shellState = () => {
  const p = (window as unknown as { panels?: Record<string, { name?: string; lang?: string } | undefined> }).panels ?? {};
  return { welcome: !!p.WelcomeScreen, home: !!p.HomeScreen, top: !!p.TopBar, name: p.HomeScreen?.name, lang: p.TopBar?.lang };
};
const kbd = () => document.querySelector('.controls .kbd')?.textContent ?? null;

describe('the room screen in the desktop window', () => {
  const desktop = useDesktop({
    rooms: { built: ROOMVIEW_PAGE, ready: 'panels' },
    program: { binary: ROOMVIEW_SHELL, env: () => ({ QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream' }) },
  });
  const desk: Evaluates = { evaluate: <T>(expression: string) => evaluateAcrossNavigation<T>(desktop.page, expression) };
  /** A guest named `name` in Chromium joins the room `code`, microphone off; the window counts two people. */
  const guestJoins = async (name: string, code: string) => {
    const page = await desktop.rooms.page(name.toLowerCase());
    await page.evaluate((stored) => (localStorage.clear(), localStorage.setItem('tw.guest', 'true'), localStorage.setItem('tw.guestName', stored)), JSON.stringify(name));
    await page.reload();
    await page.waitForFunction(() => 'panels' in window && (window as unknown as { panels: { HomeScreen?: unknown } }).panels.HomeScreen, null, { timeout: PATIENCE_MS });
    await page.evaluate(JOIN(code));
    await until(desk, peopleBadge, (t) => t === '2 / 6 kişi', 'the window counts two people');
    return page;
  };

  before(async () => {
    mkdirSync(join(ARTIFACTS, 'room'), { recursive: true });
    // A Turkish guest named Ada, through the shell's own inputs (a reload may not see storage
    // written just before it).
    await until(desk, shellState, (v) => v.welcome || v.home, 'the window drew the shell');
    await desk.evaluate(`(window.panels.HomeScreen || window.panels.WelcomeScreen.onGuest(), true)`);
    await until(desk, shellState, (v) => v.home && v.top, 'the window shows the home screen');
    await desk.evaluate(`(window.panels.HomeScreen.setName('Ada'), window.panels.TopBar.setLang('tr'), true)`);
    await until(desk, shellState, (v) => v.name === 'Ada' && v.lang === 'tr', 'the guest is named and Turkish');
  });

  it('opens a live room in the compact form, holds push-to-talk by the global shortcut and copies the invite link to the X clipboard', async () => {
    // A join is a click in the app, and the webview plays media only after one.
    await desktop.page.evaluate(JOIN(null), { userGesture: true });
    const code = await until(desk, inviteCode, Boolean, 'the window opened the room');
    const browser = await guestJoins('Bo', code);

    // The window's default size is narrow enough for the compact control bar.
    const bar = await desk.evaluate<{ size: number[]; labels: string[]; leave: string }>(`({
      size: [innerWidth, innerHeight],
      labels: Array.from(document.querySelectorAll('.controls .btn.compact .lbl')).map((l) => getComputedStyle(l).display),
      leave: document.querySelector('.controls .btn.danger').textContent,
    })`);
    assert.deepEqual(bar.size, [1280, 820]);
    assert.ok(bar.labels.length >= 3 && bar.labels.every((d) => d === 'none'), JSON.stringify(bar.labels));
    assert.equal(bar.leave, 'Ayrıl');

    // Push-to-talk on; the key is held through the shell's global shortcut, whichever window has the focus.
    await desk.evaluate(`(document.querySelector('.controls .btn.compact[title="Bas-konuş kapalı"]').click(), true)`);
    await until(desk, kbd, (k) => k === 'F8', 'push-to-talk shows its key');
    await desktop.display.x('xdotool', ['keydown', 'F8']);
    await until(desk, kbd, (k) => k === '● F8', 'the held key shows');
    // With push-to-talk's extra buttons every control still lies inside the bar, the leave button too.
    const outside = await desk.evaluate<string[]>(`(() => {
      const bar = document.querySelector('.controls').getBoundingClientRect();
      return Array.from(document.querySelectorAll('.controls > *')).filter((c) => {
        const r = c.getBoundingClientRect();
        return r.width > 0 && (r.left < bar.left || r.right > bar.right || r.bottom > bar.bottom);
      }).map((c) => c.className + ' ' + c.textContent);
    })()`);
    assert.deepEqual(outside, []);
    await screenshot(desktop.display, desktop.windowId, join(ARTIFACTS, 'room', 'room-tr-desktop.png'));
    await desktop.display.x('xdotool', ['keyup', 'F8']);
    await until(desk, kbd, (k) => k === 'F8', 'the released key shows');

    // The invite link reaches the X clipboard.
    const clipboard = async () => desktop.display.x('xclip', ['-o', '-selection', 'clipboard']).catch(() => '');
    const clipboardHolds = async (want: string) => {
      await patiently(`the clipboard holds ${want}`, async () => (await clipboard()) === want);
      assert.equal(await clipboard(), want);
    };
    // Something else on the clipboard first, taken by X before the app copies.
    await desktop.display.x('bash', ['-c', 'printf before | xclip -selection clipboard -i >/dev/null 2>&1 &']);
    await clipboardHolds('before');
    // Clicked as a person clicks, through the window system: the shell copies only then.
    const copyLink = await centreOf(desktop.page, '.invite-right .copy-link');
    assert.ok(copyLink?.clear, 'the copy button is there to click');
    await desktop.display.x('xdotool', ['mousemove', '--window', desktop.windowId, String(Math.round(copyLink.x)), String(Math.round(copyLink.y)), 'click', '1']);
    await clipboardHolds(`https://site.test/join/#${code.replace(/-/g, '')}`);
    await until(desk, () => document.querySelector('.toast')?.textContent ?? '', (t) => t === 'Link kopyalandı.', 'the toast says the link was copied');

    await browser.close();
  });

  it('hidden in the tray, draws none of the changes of its member list but hears the chat, and draws them when shown', async () => {
    const code = await until(desk, inviteCode, Boolean, 'the window is in the room');
    const cy = await guestJoins('Cy', code);

    // The window counts the changes of its member list drawn before a chat line is drawn.
    await desk.evaluate(`(window.__drawn = { members: 0, beforeLine: new Map() }, new MutationObserver((changes) => {
      const before = window.__drawn.members;
      for (const c of changes) if ((c.target.closest ? c.target : c.target.parentElement)?.closest('.members')) window.__drawn.members++;
      for (const m of document.querySelectorAll('.log .msg')) {
        if (!window.__drawn.beforeLine.has(m.textContent)) window.__drawn.beforeLine.set(m.textContent, before);
      }
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true }), true)`);
    // Cy switches the microphone three times (everyone's row of Cy follows), then writes `line`.
    const micButton = cy.locator('.controls .ctl-split .btn:not(.caret)').first();
    const switchesThenWrites = async (line: string) => {
      const membersAtStart = await desk.evaluate<number>('window.__drawn.members');
      for (let i = 0; i < 3; i++) {
        const was = await micButton.getAttribute('class');
        await micButton.click();
        await patiently('Cy\'s microphone switches', async () => (await micButton.getAttribute('class')) !== was);
      }
      await cy.locator('.chat form input:not([type="file"])').fill(line);
      await cy.keyboard.press('Enter');
      const drawn = await patiently(`the window receives "${line}"`, () => desk.evaluate<number | null>(
        `[...window.__drawn.beforeLine].find(([text]) => text.includes(${JSON.stringify(line)}))?.[1] ?? null`).then((b) => (b === null ? null : [b])));
      return drawn[0]! - membersAtStart;
    };
    const cyMicOff = () => [...document.querySelectorAll('.members li')].some((li) => li.textContent?.includes('Cy') && !!li.querySelector('.m-flag'));

    assert.ok((await switchesThenWrites('while you look')) > 0, 'the shown window draws Cy\'s row as it changes');
    assert.equal(await desk.evaluate(`(${cyMicOff})()`), false);

    // Closed to the tray, as the user closes it.
    await desk.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    await until(desk, () => document.visibilityState, (v) => v === 'hidden', 'the window is hidden');
    assert.equal(await switchesThenWrites('while you are away'), 0, 'the hidden window drew none of the changes of Cy\'s row');

    // A second launch shows the window: the line is there and Cy's row is the one of now.
    const second = await startShell(desktop.display, [], {}, ROOMVIEW_SHELL);
    assert.equal(await exitCodeOf(second.child), 0);
    await until(desk, () => document.visibilityState, (v) => v === 'visible', 'the window is shown again');
    const lines = await desk.evaluate<string[]>(`[...document.querySelectorAll('.log .msg')].map((m) => m.textContent)`);
    assert.ok(lines.some((l) => l.includes('while you are away')), JSON.stringify(lines));
    assert.equal(await desk.evaluate(`(${cyMicOff})()`), true);
    await cy.close();
  });
});
