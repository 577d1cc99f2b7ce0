// The real application shell with the page's real services and its stylesheet, for the room
// screen; with `?fixture=stats` the statistics table alone over fixed rows, one per tone.
import '../../../../../web/src/ui/styles.css';
import { createRoot } from 'react-dom/client';
import { installPageErrorReporter } from '../../../../../web/src/page/reporter';
import { textsFor } from '../../../../../web/src/i18n';
import type { PeerRow } from '../../../../../web/src/room/peers/peerRows';
import type { RoomSurface } from '../../../../../web/src/room/useRoomController';
import { applyBackground, applyTheme } from '../../../../../web/src/ui/look/appearance';
import { RoomStatsTable } from '../../../../../web/src/ui/room/RoomStatsTable';
import { AppShell } from '../../../../../web/src/ui/app/AppShell';
import { pageServices } from '../../../../../web/src/page/shellServices';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

const row = (identity: string, name: string, change: Partial<PeerRow>): PeerRow => ({
  identity, name, isLocal: false, micOn: true, speaking: false, quality: 'good', encrypted: true, canSpeak: true, canChat: true,
  sharing: false, role: 'member', cid: null, volume: 1, deafened: false, ...change,
});

/** Rows at each tone's bounds: just below, at the first, at the second, and unmeasured. */
const TONE_ROWS: PeerRow[] = [
  row('a', 'Ada', { isLocal: true, role: 'owner', rtt: 79, lossPct: 0.9, jitterMs: 19.9, speaking: true }),
  row('b', 'Bora', { role: 'admin', rtt: 80, lossPct: 1, jitterMs: 20, micOn: false, canChat: false }),
  row('c', 'Cem', { rtt: 160, lossPct: 5, jitterMs: 50, canSpeak: false, quality: 'poor', encrypted: false }),
  row('d', 'Deniz', { quality: 'unknown' }),
];

function StatsFixture({ lang }: { lang: 'en' | 'tr' }) {
  const room = { myRole: 'owner', peers: TONE_ROWS } as unknown as RoomSurface;
  return (
    <TextContext value={textsFor(lang)}>
      <div className="shell" style={{ display: 'block', padding: 24 }}>
        <RoomStatsTable room={room} onPeerMenu={() => {}} />
      </div>
    </TextContext>
  );
}

applyTheme();
applyBackground();
installPageErrorReporter();
const params = new URLSearchParams(location.search);
const root = createRoot(document.getElementById('root')!);
if (params.get('fixture') === 'stats') root.render(<StatsFixture lang={params.get('lang') === 'tr' ? 'tr' : 'en'} />);
else root.render(<AppShell services={pageServices()} />);
// The page has run: the tests go on by what the screens draw.
(window as unknown as { roomView: boolean }).roomView = true;
