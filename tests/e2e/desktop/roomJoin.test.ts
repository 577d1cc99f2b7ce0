import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join as joinPath } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ControllerPage } from '../lib/controllerPage.ts';
import { useDesktop } from '../lib/desktopSuite.ts';
import { fakeMicrophone } from '../lib/fakeMicrophone.ts';
import { ROOM_PAGE, ROOM_SHELL } from '../lib/paths.ts';
import { untilInPage, type Evaluates } from '../lib/rooms.ts';
import { exitCodeOf } from '../lib/process.ts';
import { startShell } from '../lib/shell.ts';

// The room controller's test page twice: in the desktop window (the program variant that embeds
// it, so it runs from the app scheme under the window's own content policy) and in Chromium.

interface Participant extends Evaluates {
  name: string;
}
type View = ReturnType<ControllerPage['view']>;

const view = () => window.room.view();
const lines = () => window.room.view().messages.map((m) => m.text);
const audio = () => window.room.audio();
const hearingOne = (playing: boolean[]) => playing.length === 1 && playing.every(Boolean);
// Both microphones (beeps, recorded speech) peak far above this; frames that did not decrypt decode to silence.
const AUDIBLE = 0.05;

describe('the room controller in the desktop window, with a participant in Chromium', () => {
  // The engine's own fake microphone beeps at long and uneven gaps in the window; a recorded
  // programme of speech and quiet gives the other side something to hear every few seconds.
  const micDir = mkdtempSync(joinPath(tmpdir(), 'parlune-mic-'));
  const desktop = useDesktop({
    rooms: { built: ROOM_PAGE, ready: 'room' },
    program: {
      binary: ROOM_SHELL,
      window: false,
      env: () => ({ QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-fake-ui-for-media-stream ${fakeMicrophone(micDir)}` }),
    },
  });
  after(() => rmSync(micDir, { recursive: true, force: true }));

  const pageAlive = async () => {
    const targets = (await fetch(`http://127.0.0.1:${desktop.shell.debugPort}/json/list`).then((r) => r.json())) as Array<{ url: string }>;
    return targets.some((t) => t.url.startsWith('app://'));
  };
  const desk: Participant = {
    name: 'window',
    // A join is a click in the app, and the webview plays media only after one.
    async evaluate<T>(expression: string) {
      try {
        return await desktop.page.evaluate<T>(expression, { userGesture: true });
      } catch (e) {
        throw (await pageAlive()) ? e : new Error(`the window's page is gone (its renderer process died): ${(e as Error).message}`);
      }
    },
  };

  before(async () => {
    await untilInPage('the window loaded the room page', desk, () => 'room' in window, Boolean);
    // This variant keeps its stored data apart from the program's own.
    const profiles = joinPath(desktop.display.env.XDG_DATA_HOME!, 'Parlune', 'profiles');
    assert.deepEqual(readdirSync(profiles), ['e2e-room']);
  });

  let browserNow: Participant | undefined;
  const chromium = async () => {
    const page = await desktop.rooms.page('chromium');
    browserNow = { name: 'chromium', evaluate: <T>(expression: string) => page.evaluate(expression) as Promise<T> };
    return { ...browserNow, close: () => page.close() };
  };

  const join = async (who: Participant, micOn: boolean, invite?: string) => {
    const options = { invite, title: 'Den', name: who.name, micOn, noise: false };
    const result = await who.evaluate<Awaited<ReturnType<ControllerPage['join']>>>(`window.room.join(${JSON.stringify(options)})`);
    if (!result) {
      const [seen, warnings] = [await who.evaluate(`(${view})()`), await who.evaluate('window.room.warnings')];
      assert.fail(`${who.name} did not join: ${JSON.stringify(seen)}\nits warnings: ${JSON.stringify(warnings)}`);
    }
    return result.invite;
  };

  const assertJoined = async (owner: Participant, member: Participant) => {
    for (const [who, role] of [[owner, 'owner'], [member, 'member']] as const) {
      const seen = await who.evaluate<View>(`(${view})()`);
      assert.deepEqual([seen.status, seen.title, seen.encrypted, seen.myRole, seen.error], ['connected', 'Den', true, role, null], who.name);
    }
    await untilInPage(`${owner.name} sees ${member.name} arrive`, owner, lines, (l) => l.includes(`${member.name} ·joined`));
  };

  const assertHears = async (who: Participant) => {
    await untilInPage(`${who.name} plays the other's audio`, who, audio, hearingOne);
    // Right after the other joined, its microphone's gain control may still be turning up.
    const audible = (peaks: number[]) => peaks.length === 1 && peaks[0]! > AUDIBLE;
    try {
      await untilInPage(`${who.name} hears the other`, who, () => window.room.loudness(1000), audible);
    } catch (e) {
      // Whether the other side still captures and sends tells a silent sender from a deaf receiver.
      const other = who === desk ? browserNow! : desk;
      const sent = async () => other.evaluate('window.room.audioSent()');
      const first = await sent();
      // Only for the report of a failure: what the sender counted two seconds apart.
      await new Promise((r) => setTimeout(r, 2000));
      throw new Error(`${(e as Error).message}\n${other.name} sends: ${JSON.stringify(first)} then ${JSON.stringify(await sent())}`);
    }
  };

  const assertSecretKept = (secret: string) => {
    const logged = JSON.stringify(desktop.rooms.dev.log.all());
    assert.ok(logged.includes('/api/token') && logged.includes('"SIGNAL"'), 'the service and the room server were reached');
    assert.ok(!logged.includes(secret), 'no request carried the room secret');
  };

  it('the window creates an encrypted room; Chromium joins by invite code and hears the window', async () => {
    desktop.rooms.dev.log.clear();
    const browser = await chromium();
    const invite = await join(desk, true);
    // Chromium publishes nothing here: the window's receiving side is the case below.
    await join(browser, false, `${invite.room}-${invite.secret}`);
    await assertJoined(desk, browser);
    await assertHears(browser);
    assertSecretKept(invite.secret);

    await browser.evaluate('window.room.leave()');
    await untilInPage('the window sees chromium leave', desk, lines, (l) => l.includes('chromium ·left'));
    await desk.evaluate('window.room.leave()');
    await browser.close();
  });

  it('keeps the room, its audio both ways and its state through 120 s closed to the tray', async () => {
    desktop.rooms.dev.log.clear();
    const browser = await chromium();
    const invite = await join(browser, true);
    await join(desk, true, `${invite.room}-${invite.secret}`);
    await assertJoined(browser, desk);
    await assertHears(desk);
    await assertHears(browser);

    // Every status the window's room goes through, sampled by the page itself: a reconnect shows.
    await desk.evaluate(`(window.__statuses = [], window.__sampler = setInterval(() => {
      const s = window.room.view().status;
      if (window.__statuses.at(-1) !== s) window.__statuses.push(s);
    }, 50), true)`);
    // Through the program's own close path, as the user closes it: the window only hides.
    await desk.evaluate(`window.__PARLUNE_BRIDGE__.invoke('plugin:window|close')`);
    await untilInPage('the window is hidden', desk, () => document.visibilityState, (v) => v === 'hidden');
    // The 120 s hidden are the case itself; the room is looked at every 5 s through them.
    const end = Date.now() + 120_000;
    while (Date.now() < end) {
      for (const [who, others] of [[desk, 1], [browser, 1]] as const) {
        const seen = await who.evaluate<View>(`(${view})()`);
        assert.deepEqual([seen.status, seen.peers.filter((p) => !p.isLocal).length], ['connected', others], `${who.name} while hidden`);
      }
      await new Promise((r) => setTimeout(r, 5000));
    }
    await assertHears(desk);
    await assertHears(browser);

    // A second launch shows the window again.
    const second = await startShell(desktop.display, [], {}, ROOM_SHELL);
    assert.equal(await exitCodeOf(second.child), 0);
    await untilInPage('the window is shown again', desk, () => document.visibilityState, (v) => v === 'visible');
    await assertHears(desk);
    await assertHears(browser);
    assert.deepEqual(await desk.evaluate('(clearInterval(window.__sampler), window.__statuses)'), ['connected'], 'the room never left "connected"');

    await desk.evaluate('window.room.leave()');
    await browser.close();
  });

  // Last: when the window's renderer dies, the window is gone.
  it('Chromium creates an encrypted room; the window joins by invite code and each hears the other', async () => {
    desktop.rooms.dev.log.clear();
    const browser = await chromium();
    const invite = await join(browser, true);
    await join(desk, true, `${invite.room}-${invite.secret}`);
    await assertJoined(browser, desk);
    await assertHears(browser);
    await assertHears(desk);
    assertSecretKept(invite.secret);
    await desk.evaluate('window.room.leave()');
    await browser.close();
  });
});
