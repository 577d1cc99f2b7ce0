import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { peerOpens, storeHistory, type Opened, type PeerPage } from '../lib/chatRoom.ts';
import { newestHolds, windowReceiver, type Receiver } from '../lib/chatReceivers.ts';
import { DEV_PORT } from '../lib/paths.ts';
import { startRoomHarness, type RoomHarness } from '../lib/rooms.ts';
import { startDisplay, type Display } from '../lib/x11.ts';

// What a received chat line costs the desktop window's page, in a room whose chat holds 2,000
// lines and in one whose chat is empty: two windows (users of their own), each beside a peer that
// is the room controller's test page, in rooms of the in-process devserver.

/** Lines per step: each sent once the one before it is shown. */
const STEP_LINES = 5;
const TURNS = 6;

let h: RoomHarness;
let display: Display;
const cleanups: Array<() => Promise<unknown>> = [];

async function receiverOf(lines: number): Promise<{ opened: Opened; r: Receiver }> {
  const opened = await peerOpens(h, `Sender${lines}`);
  await storeHistory(h, opened, Array.from({ length: lines }, (_, i) => `stored line ${i}: the quick brown fox jumps over the lazy dog`));
  cleanups.push(() => opened.peer.evaluate(() => (window as unknown as PeerPage).room.leave()));
  const r = await windowReceiver(display, opened.code, 'Reader');
  cleanups.push(() => r.dispose());
  await r.evaluate(`new Promise((ok) => { const t = () => document.querySelectorAll('.chat .log .msg').length >= ${lines} ? ok(true) : setTimeout(t, 200); t(); })`);
  return { opened, r };
}

describe('the room chat of the desktop window', () => {
  before(async () => {
    h = await startRoomHarness({ port: DEV_PORT, page: 'tests/e2e/browser/pages/roomController', ready: 'room' });
    display = await startDisplay();
  });
  after(async () => {
    for (const c of cleanups.reverse()) await c().catch(() => {});
    await display?.stop();
    await h?.stop();
  });

  it('takes in a line into a chat of 2,000 lines with the work of one into an empty chat', async () => {
    const empty = await receiverOf(0);
    const full = await receiverOf(2_000);
    let sent = 0;
    /** Sends a step's lines, each once the one before is shown; the CPU the window's page spent meanwhile. */
    const step = async ({ opened, r }: { opened: Opened; r: Receiver }) => {
      const started = r.mainCpuMs();
      for (let i = 0; i < STEP_LINES; i++) {
        const text = `live line ${sent++}.`;
        await opened.peer.evaluate((t) => (window as unknown as PeerPage).room.call('sendChat', t), text);
        await r.evaluate(newestHolds(text));
      }
      return r.mainCpuMs() - started;
    };
    // The two windows take their steps by turns, so a moment of the machine's other work falls on
    // both alike; the cheapest step of each is what a step costs. The first step of each warms up.
    await step(empty);
    await step(full);
    const emptySteps: number[] = [];
    const fullSteps: number[] = [];
    for (let turn = 0; turn < TURNS; turn++) {
      emptySteps.push(await step(empty));
      fullSteps.push(await step(full));
    }
    const ratio = Math.min(...fullSteps) / Math.min(...emptySteps);
    // Flat work gives about 1; the log laid out with the room's columns for every line gave 1.7 to 1.9.
    assert.ok(ratio < 1.5, `a line into 2,000 costs ${ratio.toFixed(2)} times one into an empty chat (${fullSteps.map(Math.round)} against ${emptySteps.map(Math.round)} ms)`);
  });
});
