import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { launchBrowser } from '../lib/browser.ts';
import { befriend, keysPublished, PEOPLE_PASSWORD, signedUpPerson, type Person } from '../lib/people.ts';
import { startRoomHarness, untilInPage, type RoomHarness } from '../lib/rooms.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// A room invitation from one friend's rail to the other's, and into the room (pages/railInvite).

interface RailPage {
  events: string[];
  status: string;
  roomCode: string | null;
  signIn(email: string, password: string): Promise<null>;
  openRoom(title: string): Promise<unknown>;
}
declare global {
  interface Window {
    rail: RailPage;
  }
}

// The friends loop refreshes every 20 s; a busy machine gets some more.
const LOOP = PATIENCE_MS;

describe('a room invitation through the friends rail, two people in Chromium', () => {
  let h: RoomHarness;
  let api: string;
  before(async () => {
    h = await startRoomHarness({ page: 'tests/e2e/browser/pages/railInvite', ready: 'rail' });
    api = h.url.replace(/^ws/, 'http');
  });
  after(async () => {
    await h?.stop();
  });

  const others: Array<Awaited<ReturnType<typeof launchBrowser>>> = [];
  after(() => Promise.all(others.map((b) => b.dispose())));

  /** The page in a browser of its own: pages of one browser share the storage that holds the session. */
  async function signedIn(who: Person): Promise<Page> {
    const first = await h.page('origin');
    const url = first.url();
    await first.close();
    const browser = await launchBrowser();
    others.push(browser);
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.log(`[${who.name}] page error: ${e.message}`));
    await page.goto(url);
    await page.waitForFunction(() => 'rail' in window);
    await page.evaluate(([e, p]) => window.rail.signIn(e!, p!), [who.email, PEOPLE_PASSWORD]);
    await page.locator('.friends-rail .rail-tabs').waitFor({ timeout: PATIENCE_MS });
    return page;
  }

  it('is offered only in a room, reaches the friend sealed, counts there, and joining it opens the same room', async () => {
    const [ada, bo] = await Promise.all([signedUpPerson(api, 'Ada', 'ri'), signedUpPerson(api, 'Bo', 'ri')]);
    // Friends before either signs in, and Bo in with his key before Ada: her first look at her
    // friends finds him online and able to receive, instead of the rail's next round 20 s on.
    await befriend(api, ada, bo);
    const boPage = await signedIn(bo);
    await keysPublished(api, [bo]);
    const adaPage = await signedIn(ada);
    await keysPublished(api, [ada]);
    // A service that names another room beside the sealed code: the row names the room joining it enters.
    await boPage.route(/\/api\/friends$/, async (route) => {
      const reply = await route.fetch();
      const body = (await reply.json()) as { invites?: Array<{ roomCode: string }> };
      for (const invite of body.invites ?? []) invite.roomCode = 'EVILRM';
      await route.fulfill({ response: reply, json: body });
    });
    const boRow = adaPage.locator('.friends-rail ul.friends > li.friend.online', { hasText: 'Bo' });
    await boRow.waitFor({ timeout: LOOP });
    await boRow.hover();
    assert.deepEqual(await boRow.locator('.fr-actions > button').evaluateAll((b) => b.map((x) => x.getAttribute('title'))), ['Remove friend']);

    await adaPage.evaluate(() => window.rail.openRoom('Den'));
    const code = await untilInPage('ada in her room', adaPage, () => window.rail.status === 'connected' && window.rail.roomCode, Boolean);
    const inviteButton = boRow.locator('.fr-actions > button[title="Invite to room"]');
    await boRow.hover();
    await inviteButton.click({ timeout: PATIENCE_MS });
    await untilInPage('the invitation sent', adaPage, () => window.rail.events, (e) => e.includes('invited Bo'));

    const badge = boPage.locator('.friends-rail .side-add.alert .side-badge', { hasText: '1' });
    await badge.waitFor({ timeout: LOOP });
    await boPage.locator('.friends-rail .rail-tabs > button').nth(1).click();
    const invitation = boPage.locator('.fr-list > .fr-row.invite');
    assert.equal(await invitation.locator('.fr-note').innerText(), `invited you to room ${code}`);
    assert.equal(await invitation.locator('.fr-card b').innerText(), 'Ada');
    const posted = h.dev.log.all().filter((r) => r.path === '/api/friends/invite').map((r) => JSON.parse(r.body) as { room: string; blob: string });
    assert.deepEqual(posted.map((p) => [p.room, Object.keys(JSON.parse(p.blob)).sort()]), [[code, ['ct', 'epk', 'iv']]], 'one sealed envelope');

    await invitation.locator('button.btn.sm.on', { hasText: 'Join a room' }).click();
    await untilInPage('bo in ada\'s room', boPage, () => window.rail.status === 'connected' && window.rail.roomCode, (c) => c === code);
    await boPage.locator('.fr-row.invite').waitFor({ state: 'detached', timeout: PATIENCE_MS });
    assert.equal(await boPage.locator('.friends-rail .side-badge').count(), 0);
    assert.deepEqual(await boPage.evaluate(() => window.rail.events), []);
  });
});
