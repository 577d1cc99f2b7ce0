import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { evaluateAcrossNavigation } from '../lib/cdp.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { PATIENCE_MS, until } from '../lib/patience.ts';
import { ARTIFACTS, ROOMVIEW_PAGE, ROOMVIEW_SHELL } from '../lib/paths.ts';
import { exitCodeOf } from '../lib/process.ts';
import { untilInPage, type Evaluates } from '../lib/rooms.ts';
import { startShell } from '../lib/shell.ts';
import { centreOf, clickOn, shows, typeInto } from '../lib/windowScreen.ts';
import { screenshot } from '../lib/x11.ts';

// The room screen in the desktop window at its default size (the program variant that serves the
// real application shell), with a second person in Chromium; both join through the home screen.

const inviteCode = () => {
  const text = document.querySelector('.shell[data-view="room"] .invite-code')?.textContent ?? '';
  return /^\w{6}-\w+$/.test(text) ? text : '';
};
const peopleBadge = () => document.querySelector('.room-head .badge.ic')?.textContent ?? '';
const kbd = () => document.querySelector('.controls .kbd')?.textContent ?? null;

describe('the room screen in the desktop window', () => {
  const desktop = useDesktop({
    rooms: { built: ROOMVIEW_PAGE, ready: 'roomView' },
    program: { binary: ROOMVIEW_SHELL, env: () => ({ QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream' }) },
  });
  const desk: Evaluates = { evaluate: <T>(expression: string) => evaluateAcrossNavigation<T>(desktop.page, expression) };
  /** A guest named `name` in Chromium joins the room `code` by the home screen's join card, microphone off; the window counts two people. */
  const guestJoins = async (name: string, code: string) => {
    const page = await desktop.rooms.page(name.toLowerCase());
    await page.evaluate((stored) => (localStorage.clear(), localStorage.setItem('tw.guest', 'true'), localStorage.setItem('tw.guestName', stored)), JSON.stringify(name));
    await page.reload();
    await page.locator('.shell[data-view="home"] .home').waitFor({ timeout: PATIENCE_MS });
    await page.locator('.home .mic-toggle').click();
    const joinCard = page.locator('.home form.action-card').nth(1);
    await joinCard.locator('input').fill(code);
    await joinCard.locator('button[type="submit"]').click();
    await untilInPage('the window counts two people', desk, peopleBadge, (t) => t === '2 / 6 kişi');
    return page;
  };

  before(async () => {
    mkdirSync(join(ARTIFACTS, 'room'), { recursive: true });
    // A Turkish guest named Ada, by the welcome screen's guest button, the top bar's language and the
    // home screen's name field.
    await shows(desktop.page, `!!document.querySelector('.welcome, .shell[data-view="home"] .home')`, 'the welcome or the home screen');
    if (await desk.evaluate<boolean>(`!!document.querySelector('.welcome')`)) await clickOn(desktop.page, '.welcome .btn.ghost');
    await shows(desktop.page, `!!document.querySelector('.shell[data-view="home"] .profile-card')`, 'the home screen');
    await clickOn(desktop.page, '.topbar .lang button', 'TR');
    await shows(desktop.page, `document.querySelector('.topbar .lang button.on')?.textContent.trim() === 'TR'`, 'the Turkish texts');
    await typeInto(desktop.page, '.profile-card .field input:not([disabled])', 'Ada');
    await shows(desktop.page, `document.querySelector('.profile-card .photo-text b')?.textContent === 'Ada'`, 'the guest named Ada');
  });

  it('opens a live room in the compact form, holds push-to-talk by the global shortcut and copies the invite link to the X clipboard', async () => {
    // A join is a click in the app, and the webview plays media only after one; the microphone stays off.
    await clickOn(desktop.page, '.home .mic-toggle');
    await shows(desktop.page, `!!document.querySelector('.home .mic-toggle .check:not(.on)')`, 'the microphone off');
    await typeInto(desktop.page, '.home form.action-card input', 'Den');
    await clickOn(desktop.page, '.home form.action-card button[type="submit"]');
    const code = await untilInPage('the window opened the room', desk, inviteCode, Boolean);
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
    await untilInPage('push-to-talk shows its key', desk, kbd, (k) => k === 'F8');
    await desktop.display.x('xdotool', ['keydown', 'F8']);
    await untilInPage('the held key shows', desk, kbd, (k) => k === '● F8');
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
    await untilInPage('the released key shows', desk, kbd, (k) => k === 'F8');

    // The invite link reaches the X clipboard.
    const clipboard = async () => desktop.display.x('xclip', ['-o', '-selection', 'clipboard']).catch(() => '');
    const clipboardHolds = async (want: string) => {
      await until(`the clipboard holds ${want}`, async () => (await clipboard()) === want);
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
    await untilInPage('the toast says the link was copied', desk, () => document.querySelector('.toast')?.textContent ?? '', (t) => t === 'Link kopyalandı.');

    await browser.close();
  });

  it('hidden in the tray, draws none of the changes of its member list but hears the chat, and draws them when shown', async () => {
    const code = await untilInPage('the window is in the room', desk, inviteCode, Boolean);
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
        await until('Cy\'s microphone switches', async () => (await micButton.getAttribute('class')) !== was);
      }
      await cy.locator('.chat form input:not([type="file"])').fill(line);
      await cy.keyboard.press('Enter');
      const drawn = await until(`the window receives "${line}"`, () => desk.evaluate<number | null>(
        `[...window.__drawn.beforeLine].find(([text]) => text.includes(${JSON.stringify(line)}))?.[1] ?? null`).then((b) => (b === null ? null : [b])));
      return drawn[0]! - membersAtStart;
    };
    const cyMicOff = () => Array.from(document.querySelectorAll('.members li')).some((li) => li.textContent?.includes('Cy') && !!li.querySelector('.m-flag'));

    assert.ok((await switchesThenWrites('while you look')) > 0, 'the shown window draws Cy\'s row as it changes');
    assert.equal(await desk.evaluate(`(${cyMicOff})()`), false);

    // Closed to the tray, as the user closes it.
    await desk.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    await untilInPage('the window is hidden', desk, () => document.visibilityState, (v) => v === 'hidden');
    assert.equal(await switchesThenWrites('while you are away'), 0, 'the hidden window drew none of the changes of Cy\'s row');

    // A second launch shows the window: the line is there and Cy's row is the one of now.
    const second = await startShell(desktop.display, [], {}, ROOMVIEW_SHELL);
    assert.equal(await exitCodeOf(second.child), 0);
    await untilInPage('the window is shown again', desk, () => document.visibilityState, (v) => v === 'visible');
    const lines = await desk.evaluate<string[]>(`[...document.querySelectorAll('.log .msg')].map((m) => m.textContent)`);
    assert.ok(lines.some((l) => l.includes('while you are away')), JSON.stringify(lines));
    assert.equal(await desk.evaluate(`(${cyMicOff})()`), true);
    await cy.close();
  });
});
