// Peer rows of a room with 50 remote peers while one peer's level changes every meter tick: rows
// recreated per tick and time per tick, keeping unchanged rows beside a full rebuild. Each tick
// builds the rows and has React render and commit the list (memoised rows, as the member list
// keeps them) into a DOM (happy-dom), so the gain of kept rows shows where it is paid.
import { Window } from 'happy-dom';
import { createElement, memo } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { Track } from 'livekit-client';
import { buildPeerRows, type PeerRow, type RowContext, type RowParticipant } from '../web/src/room/peers/peerRows.ts';

const PEERS = 50;
const TICKS = 2000;

function participant(identity: string): RowParticipant {
  const mic = { isMuted: false, trackSid: `TR_${identity}`, track: {} };
  return {
    identity,
    name: identity,
    metadata: JSON.stringify({ role: 'member', cid: `cid-${identity}` }),
    isSpeaking: false,
    connectionQuality: 'good',
    isEncrypted: true,
    isScreenShareEnabled: false,
    permissions: { canPublish: true, canPublishData: true },
    getTrackPublication: (source) => (source === Track.Source.Microphone ? mic : undefined),
  };
}

const local = participant('me');
const remotes = Array.from({ length: PEERS }, (_, i) => participant(`peer-${i}`));
const ctx: RowContext = {
  media: { micOn: true, deafened: false },
  localLevel: 0,
  volumes: new Map(remotes.map((p) => [p.identity, 1])),
  stats: new Map(remotes.map((p) => [p.identity, { rtt: 20, jitterMs: 3, lossPct: 0 }])),
  broadcasts: new Map(),
};

const dom = new Window();
Object.assign(globalThis, { window: dom, document: dom.document, navigator: dom.navigator, HTMLElement: dom.HTMLElement });

// A row as the member list draws it: skipped by React while its row object is the same.
const Row = memo(function Row({ row }: { row: PeerRow }) {
  return createElement('li', { className: row.speaking ? 'speaking' : undefined },
    createElement('span', null, row.name), createElement('span', null, row.quality), createElement('span', null, `${row.rtt ?? ''}`));
});
const List = ({ rows }: { rows: readonly PeerRow[] }) => createElement('ul', null, rows.map((row) => createElement(Row, { key: row.identity, row })));
const root = createRoot(dom.document.createElement('div') as unknown as Element);

/** Runs the ticks; `reuse` false rebuilds every row as a naive rebuild would. */
function run(reuse: boolean): { ms: number; recreated: number } {
  let rows: readonly PeerRow[] = buildPeerRows(local, remotes, ctx, []);
  flushSync(() => root.render(createElement(List, { rows })));
  let recreated = 0;
  const start = performance.now();
  for (let tick = 0; tick < TICKS; tick++) {
    const peer = remotes[tick % PEERS]!;
    peer.isSpeaking = !peer.isSpeaking;
    const next = buildPeerRows(local, remotes, ctx, reuse ? rows : []);
    for (let i = 0; i < next.length; i++) if (next[i] !== rows[i]) recreated++;
    rows = next;
    flushSync(() => root.render(createElement(List, { rows: next })));
  }
  return { ms: performance.now() - start, recreated };
}

// Warm up both paths, then measure them alternately so machine noise falls on both.
run(true);
run(false);
const kept = { ms: 0, recreated: 0 };
const naive = { ms: 0, recreated: 0 };
for (let round = 0; round < 3; round++) {
  for (const [total, reuse] of [[kept, true], [naive, false]] as const) {
    const r = run(reuse);
    total.ms += r.ms;
    total.recreated += r.recreated;
  }
}
const ticks = 3 * TICKS;
const perTick = (t: typeof kept) => ({ us: (t.ms / ticks) * 1000, rows: t.recreated / ticks });
const a = perTick(kept);
const b = perTick(naive);
console.log(`${PEERS} remote peers, one level change per 80 ms tick, ${ticks} ticks, rows built and rendered by React`);
console.log(`unchanged rows kept: ${a.rows.toFixed(2)} rows recreated per tick, ${a.us.toFixed(1)} µs per tick`);
console.log(`full rebuild:        ${b.rows.toFixed(2)} rows recreated per tick, ${b.us.toFixed(1)} µs per tick`);
console.log(`rows recreated, full / kept: ${(b.rows / a.rows).toFixed(1)}x; time per tick, kept / full: ${(a.us / b.us).toFixed(2)}x (of the 80 ms tick: ${((a.us / 80_000) * 100).toFixed(3)}%)`);
