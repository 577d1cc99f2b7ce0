// The chat, effects and share panels over the real room controller, as the room screen holds
// them, driven through window.panels by the browser and window tests. `?as=` names the page's
// client, `?lang=tr` picks the Turkish texts.
import '../../../../../web/src/ui/look/look.css';
import '../../../../../web/src/ui/app/app.css';
import '../../../../../web/src/ui/room/room.css';
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { createRoot } from 'react-dom/client';
import { textsFor } from '../../../../../web/src/i18n';
import type { JoinOptions } from '../../../../../web/src/room/roomController';
import { roomSurface } from '../../../../../web/src/room/useRoomController';
import { ChatPanel } from '../../../../../web/src/ui/chat';
import { ShareStage, SoundEffectsMenu, type StageShare } from '../../../../../web/src/ui/media';
import { beep, findClip, playClip, playJoinLeave, setRoomClips } from '../../../../../web/src/voice/soundEffects';
import { callOperation, pageClientId as cid, pageController, plainView } from '../roomPage';
import './page.css';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

const t = textsFor(new URLSearchParams(location.search).get('lang') === 'tr' ? 'tr' : 'en');
const controller = pageController({ setRoomClips, playJoinLeave, beep, findClip, playClip });

const toasts: string[] = [];
let showToast: (text: string) => void = () => {};
let showStage: (shares: StageShare[] | null) => void = () => {};

/** A moving picture as a share's track, drawn in the page: for layouts with more sharers than the machine can carry. */
function drawnShare(name: string, hue: number): StageShare {
  const canvas = document.createElement('canvas');
  [canvas.width, canvas.height] = [1280, 720];
  const g = canvas.getContext('2d')!;
  let frame = 0;
  const draw = () => {
    g.fillStyle = `hsl(${hue} 45% 22%)`;
    g.fillRect(0, 0, 1280, 720);
    g.fillStyle = `hsl(${hue} 70% 60%)`;
    g.fillRect(80 + ((frame += 8) % 900), 260, 240, 200);
    g.fillStyle = '#fff';
    g.font = 'bold 64px sans-serif';
    g.fillText(`${name}'s screen`, 80, 160);
  };
  draw();
  setInterval(draw, 100);
  const track = canvas.captureStream(10).getVideoTracks()[0]!;
  return {
    sid: `drawn-${name}`,
    name,
    isLocal: false,
    track: {
      attach: (el) => ((el.srcObject = new MediaStream([track])), el),
      detach: (el) => ((el.srcObject = null), el),
    },
  };
}

function Panels() {
  const view = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const room = useMemo(() => roomSurface(controller, view), [view]);
  const [toast, setToast] = useState<string | null>(null);
  const [drawn, setDrawn] = useState<StageShare[] | null>(null);
  showStage = setDrawn;
  const shares = drawn ?? room.shares;
  showToast = (text) => {
    toasts.push(text);
    setToast(text);
  };
  useEffect(() => {
    if (toast === null) return;
    const timer = setTimeout(() => setToast(null), 1_800);
    return () => clearTimeout(timer);
  }, [toast]);
  return (
    <div className="shell panels-page">
      <main>
        <div className="room-body">
          {shares.length > 0 ? <ShareStage shares={shares} /> : null}
          <ChatPanel room={room} onToast={(text) => showToast(text)} />
        </div>
        <div className="controls">
          <SoundEffectsMenu room={room} onToast={(text) => showToast(text)} />
        </div>
      </main>
      {toast !== null ? <div className="toast">{toast}</div> : null}
    </div>
  );
}

/** Controller operations the tests may call by name. */
const OPERATIONS = ['sendChat', 'moderate', 'setMotd', 'setPersistent', 'playEffect', 'toggleShare', 'leave'] as const;
type Operation = (typeof OPERATIONS)[number];

/** A PNG of `size` bytes: a drawn picture, padded after its end with bytes a decoder skips. */
async function picture(size: number, hue: number): Promise<Uint8Array<ArrayBuffer>> {
  const canvas = document.createElement('canvas');
  [canvas.width, canvas.height] = [320, 180];
  const g = canvas.getContext('2d')!;
  g.fillStyle = `hsl(${hue} 70% 45%)`;
  g.fillRect(0, 0, 320, 180);
  g.fillStyle = '#fff';
  g.font = 'bold 28px sans-serif';
  g.fillText(`${size} bytes`, 24, 100);
  const png = new Uint8Array(await (await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), 'image/png'))).arrayBuffer());
  const bytes = new Uint8Array(size);
  bytes.set(png);
  return bytes;
}

const panels = {
  cid,
  texts: t,
  toasts,
  join: (options: JoinOptions) => controller.join(options),
  view: () => plainView(controller),
  /** Calls a controller operation; a rejection comes back as its message. */
  call: (op: Operation, ...args: unknown[]) => callOperation(controller, OPERATIONS, op, args),
  /** A picture file of exactly `size` bytes. */
  picture: async (name: string, size: number, hue = 210) => new File([await picture(size, hue)], name, { type: 'image/png' }),
  /** Sends files as the controller would from any panel; the results. */
  sendFiles: async (files: File[]) => {
    const results: string[] = [];
    for (const file of files) results.push(await controller.sendFile(file));
    return results;
  },
  /** Draws the stage with these drawn shares in place of the room's, or the room's again with none. */
  drawnShares: (names: string[] | null) => showStage(names && names.map((n, i) => drawnShare(n, (i * 67) % 360))),
  /** Files as a drop or a paste carries them. */
  transfer(files: Array<{ name: string; size: number; type?: string }>): DataTransfer {
    const data = new DataTransfer();
    for (const f of files) data.items.add(new File([new Uint8Array(f.size).fill(46)], f.name, { type: f.type ?? 'text/plain' }));
    return data;
  },
};

declare global {
  interface Window {
    panels: typeof panels;
  }
}
window.panels = panels;
createRoot(document.getElementById('root')!).render(<TextContext value={t}><Panels /></TextContext>);
