// The real room controller with the page's real dependencies, driven through window.room by
// the browser tests. Built by lib/rooms.ts with the devserver's origin compiled in.
import { ApiClient } from '../../../../../web/src/api/apiClient';
import { createErrorReporter } from '../../../../../web/src/api/errorReporter';
import { createRoomApi } from '../../../../../web/src/api/roomApi';
import { API_ORIGIN, APP_VERSION } from '../../../../../web/src/config';
import { liveRoomDeps } from '../../../../../web/src/room/liveRoom';
import { RoomController, type JoinOptions } from '../../../../../web/src/room/roomController';
import { firstVideoFrame } from '../../../rooms/page/videoFrame';

// Pages of one browser share their storage, so each page names its own client id.
const cid = `c-e2e-${new URLSearchParams(location.search).get('as') ?? 'page'}`;
const clientId = () => cid;
const api = createRoomApi({
  client: new ApiClient({ base: API_ORIGIN, fetch: (input, init) => fetch(input, init), sessionToken: () => null }),
  clientId,
  now: () => performance.now(),
});
const reporter = createErrorReporter({ fetch: (input, init) => fetch(input, init), origin: API_ORIGIN, clientId, version: APP_VERSION, isDesktop: false, webview: navigator });
const played: string[] = [];
// The voice module's sounds are not under test here; the page records what it was asked to play.
const sounds = {
  setRoomClips: () => {},
  playJoinLeave: (kind: string) => void played.push(kind),
  beep: (kind: string) => void played.push(`beep ${kind}`),
};

const controller = new RoomController({ pttKey: 'F8', noise: false }, { ...liveRoomDeps({ report: reporter.report, sounds }), api });
controller.start();

const room = {
  cid,
  played,
  join: (options: JoinOptions) => controller.join(options),
  leave: () => controller.leave(),
  view: () => {
    // Tracks do not cross into the test; the tiles do, as plain data.
    const { shares, ...view } = controller.getSnapshot();
    return { ...view, shares: shares.map(({ track, ...tile }) => ({ ...tile, kind: track.kind })) };
  },
  toggleMic: () => controller.toggleMic(),
  toggleShare: () => controller.toggleShare(),
  /** Waits for a decoded frame of the first remote share tile; its size, or null on timeout. */
  async shareFrame(timeoutMs: number) {
    const end = performance.now() + timeoutMs;
    let tile;
    while (!(tile = controller.getSnapshot().shares.find((t) => !t.isLocal)) && performance.now() < end) {
      await new Promise((r) => setTimeout(r, 50));
    }
    return tile ? firstVideoFrame(tile.track, end) : null;
  },
  /** Remote audio elements the controller attached, and whether each is playing. */
  audio: () => remoteAudio().map((a) => !a.paused),
  /** The loudest decoded sample of each remote audio stream over `ms`: silence when its frames do not decrypt. */
  async loudness(ms: number) {
    const context = new AudioContext();
    await context.resume();
    const analysers = remoteAudio().map((a) => {
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(a.srcObject as MediaStream).connect(analyser);
      return analyser;
    });
    const peaks = analysers.map(() => 0);
    const samples = new Float32Array(2048);
    for (const end = performance.now() + ms; performance.now() < end; await new Promise((r) => setTimeout(r, 20))) {
      analysers.forEach((analyser, i) => {
        analyser.getFloatTimeDomainData(samples);
        for (const v of samples) peaks[i] = Math.max(peaks[i]!, Math.abs(v));
      });
    }
    await context.close();
    return peaks;
  },
};

function remoteAudio(): HTMLAudioElement[] {
  return [...(document.getElementById('tw-audio')?.querySelectorAll('audio') ?? [])];
}

declare global {
  interface Window {
    room: typeof room;
  }
}
window.room = room;
