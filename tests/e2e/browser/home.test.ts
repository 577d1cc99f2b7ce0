import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { encodeWav } from '../../../devserver/src/wav.ts';
import { speechLike, steadyNoise } from '../harness/speechLike.ts';
import { launchBrowser } from '../lib/browser.ts';
import { COMPARE_SQUARES, PAINT_PICTURE } from '../lib/cropPicture.ts';
import { ARTIFACTS } from '../lib/paths.ts';
import { assertHomeLayout, HOME_LAYOUT, REGISTER_SUBMIT, type HomeLayout } from '../lib/homeLayout.ts';
import { assertScreenSound } from '../lib/screenCheck.ts';
import { verifiedAccount } from '../lib/verifiedAccount.ts';
import { useDevserverAndBrowser } from '../lib/webSuite.ts';
import { PATIENCE_MS } from '../lib/patience.ts';

// The home screen of the built interface against the devserver, as a person uses it.

const WAIT = { timeout: PATIENCE_MS };
const ERR_CODE_FULL = 'Enter the full invite code (6 + 8 characters).';

/** A WAV of one level only, played in a loop as the fake microphone. */
function micFile(dir: string, kind: 'quiet' | 'speech'): string {
  const samples = kind === 'quiet' ? steadyNoise(48_000, 3, -70) : speechLike(48_000, 3, -20);
  const file = join(dir, `${kind}.wav`);
  writeFileSync(file, encodeWav(samples, 48_000));
  return `--use-file-for-fake-audio-capture=${file}`;
}

type Stored = Record<string, string>;


describe('the home screen in Chromium', () => {
  const suite = useDevserverAndBrowser();
  const micDir = mkdtempSync(join(tmpdir(), 'parlune-home-mic-'));
  let account: { email: string; password: string };
  before(async () => {
    mkdirSync(join(ARTIFACTS, 'home'), { recursive: true });
    account = await verifiedAccount(suite.dev.api, { email: 'home.e2e@example.test', password: 'home e2e passphrase', displayName: 'Ada Home', handle: 'ada_home' });
    await verifiedAccount(suite.dev.api, { email: 'taken.e2e@example.test', password: 'taken e2e passphrase', displayName: 'Bo', handle: 'bo_taken' });
  });
  after(() => rmSync(micDir, { recursive: true, force: true }));

  /** The interface in a new tab, with only `stored` in local storage when the tab first loads. */
  async function seeded(stored: Stored, browser = suite.browser): Promise<Page> {
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, stored);
    await page.goto(suite.dev.web);
    return page;
  }

  /** The interface with `stored` in local storage, on the home screen. */
  async function home(stored: Stored, browser = suite.browser): Promise<Page> {
    const page = await seeded(stored, browser);
    await page.locator('.home .home-cards').waitFor(WAIT);
    await page.evaluate(() => document.fonts.ready);
    return page;
  }
  const guest = (name = 'Ada', more: Stored = {}) => home({ 'tw.guest': 'true', 'tw.guestName': JSON.stringify(name), ...more });

  /** Signed in through the welcome screen, on the home screen. */
  async function signedIn(more: Stored = {}, who = account): Promise<Page> {
    const page = await seeded(more);
    await page.locator('.welcome input[type=email]').fill(who.email);
    await page.locator('.welcome input[type=password]').fill(who.password);
    await page.locator('.welcome button[type=submit]').click();
    await page.locator('.home .profile-card:not(.locked)').waitFor(WAIT);
    await page.evaluate(() => document.fonts.ready);
    return page;
  }

  const micCard = (page: Page) => page.locator('.action-card').filter({ has: page.locator('.mic-toggle') });

  it('says to speak, then after 7 s that it heard nothing from a −70 dB microphone; a speaking one works', async () => {
    for (const [kind, expected] of [
      ['quiet', ['Now speak: “1, 2, 3”', 'No sound detected. Check the microphone in Settings.']],
      ['speech', ['Now speak: “1, 2, 3”', 'Your microphone works.']],
    ] as const) {
      const browser = await launchBrowser([micFile(micDir, kind)]);
      try {
        const own = await home({ 'tw.guest': 'true', 'tw.guestName': '"Ada"' }, browser);
        const card = micCard(own);
        // Every text the result line shows, in order.
        await own.evaluate(() => {
          const seen: string[] = ((window as unknown as { seen: string[] }).seen = []);
          const line = document.querySelector('.mic-result')!;
          new MutationObserver(() => {
            if (line.textContent && seen.at(-1) !== line.textContent) seen.push(line.textContent);
          }).observe(line, { subtree: true, childList: true, characterData: true });
        });
        await card.locator('button.btn').click();
        await card.locator('button.btn.on').waitFor(WAIT);
        const last = expected.at(-1)!;
        await own.waitForFunction((text) => document.querySelector('.mic-result')?.textContent === text, last, WAIT);
        const seen = await own.evaluate(() => (window as unknown as { seen: string[] }).seen);
        assert.deepEqual(seen, expected, kind);
        assert.equal(await own.locator('.mic-result').getAttribute('class'), kind === 'quiet' ? 'mic-result warn' : 'mic-result ok');
        // The speech has its pauses, as speech does: the meter lights up at its next word.
        if (kind === 'speech') await card.locator('.meter.big > i.on').first().waitFor(WAIT);
        await card.locator('button.btn.on').click();
        assert.equal(await own.locator('.mic-result').textContent(), '');
        await own.close();
      } finally {
        await browser.dispose();
      }
    }
  });

  it('a denied microphone says so and shows no result', async () => {
    // Without the stand-in permission prompt, headless Chromium refuses the microphone.
    const browser = await launchBrowser([], ['--use-fake-ui-for-media-stream']);
    try {
      const page = await home({ 'tw.guest': 'true', 'tw.guestName': '"Ada"' }, browser);
      const card = micCard(page);
      await card.locator('button.btn').click();
      await card.locator('p', { hasText: 'Microphone access was denied.' }).waitFor(WAIT);
      assert.equal(await page.locator('.mic-result').textContent(), '');
      await page.close();
    } finally {
      await browser.dispose();
    }
  });

  it('formats a pasted code, refuses a short one, and a blank nickname with a valid code joins nothing but asks for the name', async () => {
    const page = await guest('');
    const code = page.locator('input.code');
    await code.evaluate((input) => {
      const data = new DataTransfer();
      data.setData('text/plain', 'abcdef ghjklmnp');
      input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    assert.equal(await code.inputValue(), 'ABCDEF-GHJKLMNP');

    await suite.dev.clearLog();
    const joinCard = page.locator('form.action-card').nth(1);
    await joinCard.locator('button[type=submit]').click();
    const nickname = page.locator('.profile-card .field-row input').first();
    await page.waitForFunction(() => document.activeElement === document.querySelector('.profile-card .field-row input'), null, WAIT);
    assert.equal(await nickname.getAttribute('class'), 'invalid');
    assert.equal(await page.locator('.profile-card .error').textContent(), 'Enter a display name.');
    assert.equal(await joinCard.locator('.error').count(), 0);
    assert.deepEqual((await suite.dev.log()).filter((r) => r.path === '/api/token'), []);

    await nickname.fill('Ada');
    assert.equal(await page.locator('.profile-card .error').count(), 0);
    await code.fill('abcdef-ghjklm');
    assert.equal(await code.inputValue(), 'ABCDEF-GHJKLM');
    await joinCard.locator('button[type=submit]').click();
    assert.equal(await joinCard.locator('.error').textContent(), ERR_CODE_FULL);
    await page.close();
  });

  it('reads a pasted invite link as a link: the code it carries, wherever it carries it', async () => {
    const page = await guest('Ada');
    const code = page.locator('input.code');
    const paste = (text: string) =>
      code.evaluate((input, pasted) => {
        const data = new DataTransfer();
        data.setData('text/plain', pasted);
        input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
    const cases: Array<[string, string]> = [
      ['https://parlune.example/join/#ABCDEFGHJK2345', 'ABCDEF-GHJK2345'],
      ['  https://parlune.example/join/#abcdefghjk2345\n', 'ABCDEF-GHJK2345'],
      ['parlune://join/ABCDEF-GHJK2345', 'ABCDEF-GHJK2345'],
      ['https://parlune.example/join?code=ABCDEF-GHJK2345', 'ABCDEF-GHJK2345'],
      // Text that is no link keeps the typing rule.
      ['abcdef ghjk2345', 'ABCDEF-GHJK2345'],
      ['abc', 'ABC'],
    ];
    const shown: Array<[string, string]> = [];
    for (const [text] of cases) {
      await paste(text);
      shown.push([text, await code.inputValue()]);
    }
    assert.deepEqual(shown, cases);
    await page.close();
  });

  it('shows a failed open under the card that opened, and a failed join under the join card', async () => {
    const page = await guest('Ada');
    await page.route(/\/api\/rooms$/, (route) => route.abort());
    await page.route(/\/api\/token$/, (route) => route.abort());
    const [openCard, joinCard] = [page.locator('form.action-card').nth(0), page.locator('form.action-card').nth(1)];
    await openCard.locator('input').fill('Den');
    await openCard.locator('button[type=submit]').click();
    await openCard.locator('.error').waitFor(WAIT);
    assert.deepEqual([await openCard.locator('.error').textContent(), await joinCard.locator('.error').count()], ['Could not reach the server.', 0]);
    await page.screenshot({ path: join(ARTIFACTS, 'home', 'open-failed-chromium.png') });
    await joinCard.locator('input.code').fill('ABCDEF-GHJK2345');
    await joinCard.locator('button[type=submit]').click();
    await joinCard.locator('.error').waitFor(WAIT);
    assert.deepEqual([await joinCard.locator('.error').textContent(), await openCard.locator('.error').count()], ['Could not reach the server.', 0]);
    await page.close();
  });

  it('refuses a photo of 12,000,001 bytes without opening the crop', async () => {
    const page = await signedIn();
    const big = join(micDir, 'big.png');
    writeFileSync(big, Buffer.alloc(12_000_001));
    await page.locator('.profile-card input[type=file]').setInputFiles(big);
    await page.locator('.profile-card .error', { hasText: 'That image is too large (max 12 MB).' }).waitFor(WAIT);
    assert.equal(await page.locator('.crop-modal').count(), 0);
    await page.close();
  });

  it('sends the dragged square of a 300 × 900 picture as a 128 × 128 JPEG', async () => {
    const page = await signedIn();
    // A picture whose red grows downwards and green rightwards, so any square tells where it was cut.
    const png = (await page.evaluate(PAINT_PICTURE)) as number[];
    await page.locator('.profile-card input[type=file]').setInputFiles({ name: 'tall.png', mimeType: 'image/png', buffer: Buffer.from(png) });
    const frame = page.locator('.crop-frame');
    await page.locator('.crop-frame img').waitFor(WAIT);
    await page.screenshot({ path: join(ARTIFACTS, 'home', 'chromium-crop.png') });
    const box = (await frame.boundingBox())!;
    const zoom = await page.evaluate(() => Number(getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom')) || 1);
    // 100 visual pixels down: the picture moves 100 ÷ zoom CSS pixels, from −240 towards 0.
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 + 50, { steps: 4 });
    await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 100, { steps: 4 });
    await page.mouse.up();
    await suite.dev.clearLog();
    await page.locator('.crop-modal .btn.primary').click();
    await page.locator('.toast', { hasText: 'Photo saved.' }).waitFor(WAIT);
    const sent = (await suite.dev.log()).find((r) => r.path === '/api/me/avatar')!;
    const data = (JSON.parse(sent.body) as { data: string }).data;
    assert.ok(Buffer.from(data, 'base64').subarray(0, 2).equals(Buffer.from([0xff, 0xd8])), 'a JPEG');

    // Picture rows the square starts at: moved, and (for the check to mean something) unmoved.
    const scale = 0.8;
    const movedTop = (240 - 100 / zoom) / scale;
    const result = (await page.evaluate(`(${COMPARE_SQUARES})(${JSON.stringify(data)}, ${JSON.stringify([movedTop, 300])})`)) as {
      size: number[];
      moved: number;
      unmoved: number;
    };
    assert.deepEqual(result.size, [128, 128]);
    assert.ok(result.moved < 6, JSON.stringify(result));
    assert.ok(result.unmoved > 15, JSON.stringify(result));
    // The avatar shows the new photo.
    await page.locator('.profile-card .avatar-lg img').waitFor(WAIT);
    await page.close();
  });

  it('keeps a refused handle as typed while the new display name stays saved', async () => {
    const page = await signedIn();
    const [nameInput, handleInput] = [page.locator('.profile-card .field-row input').nth(0), page.locator('.profile-card .handle-row input')];
    await nameInput.fill('Ada Renamed');
    await handleInput.fill('Bo_Taken!');
    assert.equal(await handleInput.inputValue(), 'bo_taken');
    await page.locator('.profile-card .pc-actions .btn.primary').click();
    await page.locator('.profile-card .error', { hasText: 'That username is taken.' }).waitFor(WAIT);
    assert.equal(await handleInput.inputValue(), 'bo_taken');
    assert.equal(await nameInput.inputValue(), 'Ada Renamed');
    assert.equal(await page.locator('.photo-text b').textContent(), 'Ada Renamed');
    assert.equal(await page.locator('.home-head h1').textContent(), 'Welcome, Ada Renamed');
    await handleInput.fill('ada_home2');
    await page.locator('.profile-card .pc-actions .btn.primary').click();
    await page.locator('.toast', { hasText: 'Profile saved.' }).waitFor(WAIT);
    assert.equal(await handleInput.inputValue(), 'ada_home2');
    assert.equal(await page.locator('.profile-card .pc-actions .btn.primary').isDisabled(), true);
    await page.close();
  });

  it('keeps the two card columns equal with a long e-mail address, inside its card and whole in its tooltip', async () => {
    const long = await verifiedAccount(suite.dev.api, {
      email: 'maximiliana.konstantinopoulou-vandenberghe@example.test',
      password: 'long mail passphrase',
      displayName: 'Maxi',
      handle: 'maxi_long',
    });
    const page = await signedIn({}, long);
    const got = await page.evaluate(() => {
      const cards = Array.from(document.querySelectorAll('.home-cards > *')).map((c) => c.getBoundingClientRect());
      const mail = document.querySelector<HTMLElement>('.pc-mail')!;
      const card = mail.closest('.profile-card')!.getBoundingClientRect();
      return {
        widths: [...new Set(cards.map((r) => Math.round(r.width)))],
        inside: mail.getBoundingClientRect().right <= card.right + 0.5,
        title: mail.title,
      };
    });
    assert.equal(got.widths.length, 1, `the cards are ${got.widths.join(' and ')} px wide`);
    assert.deepEqual([got.inside, got.title], [true, long.email]);
    await page.screenshot({ path: join(ARTIFACTS, 'home', 'chromium-long-mail.png') });
    await page.close();
  });

  it('shows the home screen of a guest and of an account in both themes, fitted to a small window', async () => {
    const cards = ['.home-head h1', '.home-cards > :nth-child(1)', '.home-cards > :nth-child(2)', '.home-cards > :nth-child(3)', '.profile-card'];
    const frame = ['.topbar', '.sidebar', '.user-chip'];
    for (const theme of ['dark', 'light']) {
      // The background picture lies behind the main area in the dark theme; the light one has none.
      const behind = theme === 'dark' ? ['.hero-bg'] : [];
      const page = await guest('Ada', { 'tw.theme': theme });
      await assertScreenSound(page, `guest home, ${theme}`, { shows: [...frame, ...cards, '.profile-card.locked'], behind });
      await page.screenshot({ path: join(ARTIFACTS, 'home', `chromium-guest-${theme}.png`) });
      await page.close();
      const signed = await signedIn({ 'tw.theme': theme });
      await assertScreenSound(signed, `signed-in home, ${theme}`, { shows: [...frame, ...cards, '.profile-card .field-row input'], behind });
      await signed.screenshot({ path: join(ARTIFACTS, 'home', `chromium-signed-in-${theme}.png`) });
      await signed.close();
    }
  });

  /** The registration dialog from the profile card: its submit button is whole and uncovered inside the dialog's box. */
  async function assertRegisterSubmitInView(page: Page, at: string) {
    await page.locator('.profile-card .pc-actions .btn:not(.primary)').click();
    const dialog = page.locator('.modal.account-modal');
    await dialog.locator('form button[type=submit]').waitFor(WAIT);
    assert.deepEqual(await page.evaluate(REGISTER_SUBMIT), { inside: true, onTop: true }, `${at}: the registration dialog shows its submit button`);
    await page.screenshot({ path: join(ARTIFACTS, 'home', `chromium-register-${at.replace(/[ ,×]+/g, '-')}.png`) });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...WAIT });
  }

  // The smallest window (960 × 640), the opening one and a large one: four cards in two columns,
  // drawn at (nearly) the frame's own size, with the profile card's buttons inside the window.
  // Turkish and light too: the page's language is the interface's, so upper case is Turkish.
  it('lays out four cards in two columns at 960 × 640, 1280 × 820 and 1920 × 1080, with the profile actions in view', async () => {
    const sizes = [[960, 640], [1280, 820], [1920, 1080]] as const;
    const people: Array<[string, () => Promise<Page>, string | null]> = [
      ['guest, English, dark', () => guest('Ada'), 'GUEST'],
      ['guest, Turkish, light', () => guest('Ada', { 'tw.lang': '"tr"', 'tw.theme': 'light' }), 'MİSAFİR'],
      ['account, Turkish, light', () => signedIn({ 'tw.lang': '"tr"', 'tw.theme': 'light' }), null],
    ];
    for (const [who, open, guestTag] of people) {
      const page = await open();
      for (const [width, height] of sizes) {
        const at = `${who} at ${width} × ${height}`;
        await page.setViewportSize({ width, height });
        // The fit follows a size change in the frame after the resize observer saw it: the layout
        // is judged two frames after the page has the new width.
        await page.waitForFunction((w) => document.documentElement.clientWidth === w, width, WAIT);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        assertHomeLayout((await page.evaluate(HOME_LAYOUT)) as HomeLayout, at, who.includes('Turkish') ? 'tr' : 'en', guestTag);
        await assertScreenSound(page, at, { shows: ['.topbar', '.sidebar', '.home-head h1', '.home-cards > :first-child', '.profile-card .pc-actions .btn'] });
        await page.screenshot({ path: join(ARTIFACTS, 'home', `chromium-${who.replace(/[ ,]+/g, '-')}-${width}x${height}.png`) });
        if (guestTag !== null) await assertRegisterSubmitInView(page, at);
      }
      await page.close();
    }
  });
});
