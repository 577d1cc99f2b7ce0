import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ChromiumPerson } from '../lib/chromiumGuest.ts';
import { joinQuietly } from '../lib/crowdedRoom.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { SMALL_SHARES } from '../lib/devserver.ts';
import { fakeMicrophone, MIC_PROGRAMME } from '../lib/fakeMicrophone.ts';
import { hears, hearsNothingFor } from '../lib/hearing.ts';
import { PATIENCE_MS, until, untilPasses } from '../lib/patience.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { png } from '../lib/png.ts';
import { startProcess } from '../lib/process.ts';
import { nextShareFrame, shareNames } from '../lib/shareFrames.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { windowOpensRoom } from '../lib/windowRoom.ts';
import { centreOf, clickOn, shows } from '../lib/windowScreen.ts';
import { settledScreenshot } from '../lib/x11.ts';

// What the person in the desktop window does in a room, seen by a guest in Chromium: shares the
// window's screen, drops a file onto the chat, pastes a picture into it, talks with push-to-talk
// while another program has the focus.

const q = JSON.stringify;
const ADA = 'Ada Lovelace';
const BO = 'Bo';

describe('a person in a room in the desktop window, with a guest in Chromium', () => {
  const users: Array<ReturnType<typeof throwawayUser>> = [];
  const shots = join(ARTIFACTS, 'window-room');
  const desktop = useDesktop({ devserver: { shareSize: SMALL_SHARES }, program: false });
  let bo: ChromiumPerson | undefined;
  const screenshot = (name: string) => settledScreenshot(desktop.display, desktop.windowId, join(shots, `${name}-window.png`));
  /** The window starts anew for a new user (with `env` beside theirs), opens a room and Bo joins it. */
  const roomWithBo = async (env: NodeJS.ProcessEnv = {}) => {
    await bo?.browser.dispose();
    const user = throwawayUser('parlune-acts-');
    users.push(user);
    await desktop.start({ env: () => ({ ...user.env, LANG: 'en_US.UTF-8', LANGUAGE: 'en', ...env }) });
    const code = await windowOpensRoom(desktop.page, ADA, 'Harvest night');
    bo = await joinQuietly(desktop.dev.web, BO, code);
    await shows(desktop.page, `[...document.querySelectorAll('.chat .log .msg.sys')].some((m) => m.textContent.includes(${q(BO)}))`, `${BO} in the room`);
  };
  before(() => mkdirSync(shots, { recursive: true }));
  after(async () => {
    await bo?.browser.dispose();
    for (const user of users) user.remove();
  });

  describe('with the window capturing its own screen', () => {
    before(() => roomWithBo());

    it("shares the window's screen: the guest decodes its frames, and the share ends there when the window stops it", async () => {
      await clickOn(desktop.page, `.controls button[title="Share screen"]`);
      // A share the window could not start says so in a toast.
      const started = `(document.querySelector(${q(`.controls button[title="Stop sharing"]`)}) && 'sharing') || (document.querySelector('.toast')?.textContent === "Screen sharing could not start." && 'failed')`;
      assert.equal(await shows(desktop.page, started, 'its share on, or its failure'), 'sharing');
      const page = bo!.page;
      const frame = await until(`${BO} decodes a frame of the window's screen`, () => page.evaluate<{ width: number; height: number } | null>(nextShareFrame('.room-body')));
      assert.ok(frame.width > 0 && frame.height > 0, JSON.stringify(frame));
      assert.deepEqual(await page.evaluate(shareNames('.room-body')), [ADA]);
      await screenshot('share');
      await page.screenshot({ path: join(shots, 'share-watched-chromium.png') });

      await clickOn(desktop.page, `.controls button[title="Stop sharing"]`);
      await untilPasses(`the share gone for ${BO}`, () => page.evaluate<string[]>(shareNames('.room-body')), (names) => names.length === 0);
    });

    it('sends a file dropped onto the chat', async () => {
      const dir = mkdtempSync(join(tmpdir(), 'parlune-drop-'));
      const file = join(dir, 'harvest-notes.txt');
      writeFileSync(file, 'pumpkins\n'.repeat(256));
      try {
        const at = await until('the chat drawn', () => centreOf(desktop.page, '.room-body > .chat .log'));
        // The engine's own drag and drop, from a file of the system, at the place the chat is drawn.
        for (const type of ['dragEnter', 'dragOver', 'drop'] as const) {
          await desktop.page.send('Input.dispatchDragEvent', { type, x: at.x, y: at.y, data: { items: [], files: [file], dragOperationsMask: 1 } });
        }
        const line = bo!.page.locator('.chat .log .msg', { has: bo!.page.locator('.filechip .fname', { hasText: 'harvest-notes.txt' }) });
        await line.waitFor({ timeout: PATIENCE_MS });
        assert.equal((await line.locator('.fsize').innerText()).trim(), '2 KB');
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });

    it('sends a picture pasted into the chat from the clipboard', async () => {
      const dir = mkdtempSync(join(tmpdir(), 'parlune-paste-'));
      const picture = join(dir, 'screenshot.png');
      writeFileSync(picture, png(37, 23));
      // The system's clipboard holds the picture, as after taking a screenshot.
      const clip = await startProcess('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'image/png', '-i', picture], null, { env: desktop.display.env });
      try {
        await clickOn(desktop.page, `.room-body > .chat input[placeholder="Write a message…"]`);
        await desktop.display.x('xdotool', ['windowfocus', '--sync', desktop.windowId]);
        await desktop.display.x('xdotool', ['key', '--window', desktop.windowId, 'ctrl+v']);
        const size = await until(`${BO} sees the picture`, () =>
          bo!.page.evaluate(`(() => {
            const img = [...document.querySelectorAll('.chat .log img.chat-img')].find((i) => i.complete && i.naturalWidth > 0);
            return img ? [img.naturalWidth, img.naturalHeight] : null;
          })()`),
        );
        assert.deepEqual(size, [37, 23]);
        await screenshot('pasted');
      } finally {
        await clip.stop();
        rmSync(dir, { recursive: true, force: true });
      }
    });
  });

  describe('with a microphone and push-to-talk, while another program has the focus', () => {
    const micDir = mkdtempSync(join(tmpdir(), 'parlune-mic-'));
    // A plain X window standing for the program the person is in (a game).
    let other: Awaited<ReturnType<typeof startProcess>> | undefined;
    before(async () => {
      await roomWithBo({ QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${fakeMicrophone(micDir)}` });
      other = await startProcess('xev', ['-geometry', '200x200+40+40'], /Outer window is (0x[0-9a-f]+)/, { env: desktop.display.env });
    });
    after(async () => {
      await other?.stop();
      rmSync(micDir, { recursive: true, force: true });
    });
    const keyBox = () => desktop.page.evaluate<string | null>(`document.querySelector('.controls .kbd')?.textContent ?? null`);
    const measure = (ms: number) => bo!.peaks(ms);
    // Longer than the window's microphone is quiet between its words.
    const silence = (MIC_PROGRAMME.quietSeconds + 1) * 1000;

    it('keeps talking while the key is held in another window, and closes the microphone when it is let go there', async () => {
      await clickOn(desktop.page, `.controls button[title="Push-to-talk off"]`);
      await untilPasses('push-to-talk on with its key', keyBox, (k) => k === 'F8');
      await hearsNothingFor(BO, measure, silence);

      await desktop.display.x('xdotool', ['windowfocus', '--sync', desktop.windowId]);
      await desktop.display.x('xdotool', ['keydown', 'F8']);
      await untilPasses('the key held', keyBox, (k) => k === '● F8');
      await hears(BO, measure);

      // The person goes on in the other program, the key still held.
      await desktop.display.x('xdotool', ['windowfocus', '--sync', other!.match![1]!]);
      await shows(desktop.page, '!document.hasFocus()', 'its focus lost');
      await hears(BO, measure);
      assert.equal(await keyBox(), '● F8');

      await desktop.display.x('xdotool', ['keyup', 'F8']);
      await untilPasses('the key let go', keyBox, (k) => k === 'F8');
      await hearsNothingFor(BO, measure, silence);
    });
  });
});
