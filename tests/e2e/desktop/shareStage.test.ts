import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { WAIT, type ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CROWD_SIZES, joinQuietly, settledAt } from '../lib/crowdedRoom.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { SMALL_SHARES } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { untilPasses } from '../lib/patience.ts';
import { stageFaults } from '../lib/shareStage.ts';
import { throwawayUser } from '../lib/throwawayUser.ts';
import { windowOpensRoom } from '../lib/windowRoom.ts';
import { settledScreenshot } from '../lib/x11.ts';

// The room's stage in the desktop window's own engine with three and then four people sharing their
// screens from Chromium, seen by the owner in the window: at each window size the tiles take the
// stage's space, 8px apart, each name chip on its tile.

const SHARERS = ['Bartholomew Fitzgerald-Kowalczyk', 'Çağlayan Şükrüoğlu', 'Mei', 'Oluwaseun Adebayo-Okonkwo'];

describe('the share stage in the desktop window with several shares', () => {
  const user = throwawayUser('parlune-stage-');
  const shots = join(ARTIFACTS, 'share-stage');
  const desktop = useDesktop({
    devserver: { shareSize: SMALL_SHARES },
    program: {
      env: () => ({ ...user.env, LANG: 'en_US.UTF-8', LANGUAGE: 'en' }),
    },
  });
  const people: ChromiumPerson[] = [];
  const win = { evaluate: <T,>(expression: string) => desktop.page.evaluate<T>(expression, { userGesture: true }) };

  const share = async (who: ChromiumPerson) => {
    await who.page.getByTitle(who.t.shareScreen).click();
    await who.page.getByTitle(who.t.shareStop).waitFor(WAIT);
  };
  // Each tile's video as the window has it: a failure names the tiles without a decoded frame, and
  // tells by its count whether a video is the element first seen there or one mounted since.
  const tileVideos = () =>
    win.evaluate<Array<{ name: string; width: number; ready: number; element: number }>>(`(() => {
      window.__seen ??= { elements: new WeakMap(), count: 0 };
      const seen = window.__seen;
      return [...document.querySelectorAll('.share-tile')].map((tile) => {
        const v = tile.querySelector('video');
        if (!seen.elements.has(v)) seen.elements.set(v, ++seen.count);
        return { name: tile.querySelector('.share-name').textContent.trim(), width: v.videoWidth, ready: v.readyState, element: seen.elements.get(v) };
      });
    })()`);
  const showing = (n: number) =>
    untilPasses(`the window shows ${n} shares on the stage, each with a picture`, tileVideos, (v) => v.length === n && v.every((e) => e.width > 0));
  const atEverySize = async (n: number) => {
    const faults: string[] = [];
    for (const { width, height } of CROWD_SIZES) {
      await desktop.display.x('xdotool', ['windowsize', '--sync', desktop.windowId, String(width), String(height)]);
      await settledAt(win, { width, height });
      // A sharer whose connection blipped on a busy machine is back before the stage is measured;
      // one that never comes back fails here.
      await showing(n);
      await settledScreenshot(desktop.display, desktop.windowId, join(shots, `stage-${n}-${width}x${height}-window.png`));
      faults.push(...(await stageFaults(win, n, `${n} shares at ${width}×${height}`)));
    }
    return faults;
  };

  before(async () => {
    mkdirSync(shots, { recursive: true });
    const code = await windowOpensRoom(desktop.page, 'Ada Augusta King-Noel Lovelace', 'Harvest night');
    for (const name of SHARERS) people.push(await joinQuietly(desktop.dev.web, name, code));
    for (const who of people.slice(0, 3)) await share(who);
    await showing(3);
  });
  after(async () => {
    for (const who of people) await who.browser.dispose();
    user.remove();
  });

  it('lays out three shares in two rows of two columns, the tiles filling the stage', async () => {
    assert.deepEqual(await atEverySize(3), []);
  });

  it('lays out four shares in two rows of two columns, the tiles filling the stage', async () => {
    await share(people[3]!);
    await showing(4);
    assert.deepEqual(await atEverySize(4), []);
  });
});
