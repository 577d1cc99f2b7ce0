import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { chromiumGuest, WAIT, type ChromiumPerson } from '../lib/chromiumGuest.ts';
import { CROWD_SIZES, joinQuietly, openRoom, settledAt } from '../lib/crowdedRoom.ts';
import { SMALL_SHARES, startDevserver, type Devserver } from '../lib/devserver.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { stageFaults } from '../lib/shareStage.ts';

// The room's stage in Chromium with one to four people sharing their screens, seen by the owner,
// at the window sizes people use: the tiles take the stage's space, 8px apart, each name
// chip on its tile.

const SHARERS = ['Bartholomew Fitzgerald-Kowalczyk', 'Çağlayan Şükrüoğlu', 'Mei', 'Oluwaseun Adebayo-Okonkwo'];

describe('the share stage in Chromium with several shares', () => {
  let dev: Devserver;
  let owner: ChromiumPerson;
  const people: ChromiumPerson[] = [];
  const shots = join(ARTIFACTS, 'share-stage');

  const share = async (who: ChromiumPerson) => {
    await who.page.getByTitle(who.t.shareScreen).click();
    await who.page.getByTitle(who.t.shareStop).waitFor(WAIT);
  };
  const showing = (n: number) =>
    owner.page.waitForFunction((n) => {
      const videos = Array.from(document.querySelectorAll<HTMLVideoElement>('.share-tile video'));
      return videos.length === n && videos.every((v) => v.videoWidth > 0);
    }, n, WAIT);
  const atEverySize = async (n: number) => {
    const faults: string[] = [];
    for (const { width, height } of CROWD_SIZES) {
      await owner.page.setViewportSize({ width, height });
      await settledAt(owner.page, { width, height });
      await owner.page.screenshot({ path: join(shots, `stage-${n}-${width}x${height}-chromium.png`) });
      faults.push(...(await stageFaults(owner.page, n, `${n} shares at ${width}×${height}`)));
    }
    return faults;
  };

  before(async () => {
    mkdirSync(shots, { recursive: true });
    dev = await startDevserver({ shareSize: SMALL_SHARES });
    owner = await chromiumGuest(dev.web, 'Ada Augusta King-Noel Lovelace', 'en');
    people.push(owner);
    const code = await openRoom(owner);
    for (const name of SHARERS) people.push(await joinQuietly(dev.web, name, code));
  });
  after(async () => {
    for (const who of people) await who.browser.dispose();
    await dev?.stop();
  });

  // One more sharer at each step: one tile alone, then two columns. Four shares are laid out in the
  // window's test: five browsers of their own encoding four screens on two busy cores left one share
  // without a decoded frame here.
  for (const n of [1, 2, 3]) {
    it(`lays out ${n} share${n > 1 ? 's' : ''}, the tiles filling the stage`, async () => {
      await share(people[n]!);
      await showing(n);
      assert.deepEqual(await atEverySize(n), []);
    });
  }
});
