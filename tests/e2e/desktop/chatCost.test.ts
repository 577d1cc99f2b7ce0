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
const STEP_LINES = 10;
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

  it('lays out a line into a chat of 2,000 lines as one into an empty chat', async () => {
    const empty = await receiverOf(0);
    const full = await receiverOf(2_000);
    let sent = 0;
    /** Sends a step's lines, each once the one before is shown; the CPU and the layout the window's page spent meanwhile. */
    const step = async ({ opened, r }: { opened: Opened; r: Receiver }) => {
      const cpu = r.mainCpuMs();
      const layout = (await r.metrics()).LayoutDuration!;
      for (let i = 0; i < STEP_LINES; i++) {
        const text = `live line ${sent++}.`;
        await opened.peer.evaluate((t) => (window as unknown as PeerPage).room.call('sendChat', t), text);
        await r.evaluate(newestHolds(text));
      }
      return { cpu: r.mainCpuMs() - cpu, layout: ((await r.metrics()).LayoutDuration! - layout) * 1000 };
    };
    // The two windows take their steps by turns, so a moment of the machine's other work falls on
    // both alike; the cheapest step of each is what a step costs. The first step of each warms up.
    await step(empty);
    await step(full);
    const emptySteps: Array<{ cpu: number; layout: number }> = [];
    const fullSteps: Array<{ cpu: number; layout: number }> = [];
    for (let turn = 0; turn < TURNS; turn++) {
      emptySteps.push(await step(empty));
      fullSteps.push(await step(full));
    }
    const least = (steps: Array<{ cpu: number; layout: number }>, of: 'cpu' | 'layout') => Math.min(...steps.map((s) => s[of]));
    const shown = (of: 'cpu' | 'layout') => `${fullSteps.map((s) => s[of].toFixed(1))} against ${emptySteps.map((s) => s[of].toFixed(1))} ms`;
    // A line into the long chat, against one into the empty chat. Laid out inside the log alone it
    // measured 1.3 to 2.0 times the layout and 1.4 to 1.6 times the page's CPU; laid out again with
    // the room's columns for every line, 2.2 to 3.6 times the layout and 1.6 to 1.9 times the CPU.
    // A busy machine blurs each figure, never both the same way at once: the fault is both high.
    const layout = least(fullSteps, 'layout') / least(emptySteps, 'layout');
    const cpu = least(fullSteps, 'cpu') / least(emptySteps, 'cpu');
    assert.ok(layout < 2.2 || cpu < 1.7, `a line into 2,000 lines asks for ${layout.toFixed(2)} times the layout (${shown('layout')}) and ${cpu.toFixed(2)} times the CPU (${shown('cpu')}) of one into an empty chat`);
  });
});
