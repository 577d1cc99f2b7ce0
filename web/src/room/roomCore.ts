import { errorText } from '../api/errorText';
import { readItem, type KeyValueStore } from '../api/storage';
import { MIC_ID_KEY, SPEAKER_ID_KEY } from '../api/storageKeys';
import { audioContainer } from './media/audioContainer';
import type { AudioDevices } from './media/devices';
import type { RoomControllerDeps } from './roomDeps';
import type { ChatSession } from './chat/roomChat';
import type { LiveRoom, LocalMediaState, RoomView } from './roomTypes';

/** What the controller starts from: the stored media choices and, when already read, the device lists. */
export interface RoomStart {
  pttKey: string;
  noise: boolean;
  devices?: AudioDevices;
}

/** The view of no room: nothing joined yet, the chosen devices from storage. */
export function idleView(start: RoomStart, storage: KeyValueStore): RoomView {
  const media: LocalMediaState = { micOn: true, deafened: false, pttEnabled: false, pttKey: start.pttKey, held: false, noise: start.noise };
  return {
    status: 'idle', error: null, messages: [], invite: null, title: '', encrypted: false,
    myRole: 'member', roomInfo: null, media, peers: [], shares: [],
    devices: start.devices ?? { inputs: [], outputs: [] },
    micId: readItem(storage, MIC_ID_KEY) ?? '',
    speakerId: readItem(storage, SPEAKER_ID_KEY) ?? '',
  };
}

/**
 * What the screen only draws: the rows (levels, speaking, statistics) and the share tiles. While the
 * page is hidden, a change of these alone waits in the snapshot and the screen hears of it when shown.
 */
const DRAWN_ONLY: ReadonlySet<string> = new Set<keyof RoomView>(['peers', 'shares']);

export const failureMessage = (e: unknown) => (e instanceof Error ? e.message : errorText(e).message);

/**
 * What every part of the room controller shares: the view React reads as an external store, the
 * local media state, and the current room with its chat session.
 */
export class RoomCore {
  private view: RoomView;
  private readonly listeners = new Set<() => void>();
  readonly media: LocalMediaState;
  /** The hidden element that plays remote audio. */
  readonly audio: ReturnType<typeof audioContainer>;
  room: LiveRoom | null = null;
  /** The chat key and room token of the current join; none during a rejoin. */
  session: ChatSession | null = null;
  /** A change the listeners have not heard of yet, and whether a frame is asked for to tell them. */
  private unheard = false;
  private frameAsked = false;

  constructor(
    start: RoomStart,
    readonly deps: RoomControllerDeps,
    /** Runs inside the update that changed the status, before the listeners hear of it. */
    private readonly statusChanged: () => void,
  ) {
    this.view = idleView(start, deps.storage);
    this.media = { ...this.view.media };
    this.audio = audioContainer(deps.document);
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): RoomView => this.view;

  update(change: Partial<RoomView>): void {
    const status = this.view.status;
    this.view = { ...this.view, ...change };
    if (this.view.status !== status) this.statusChanged();
    if (this.hidden() && Object.keys(change).every((k) => DRAWN_ONLY.has(k))) this.unheard = true;
    else this.notify();
  }

  /** The window is in the tray or the tab in the background: nothing is drawn. */
  hidden(): boolean {
    return this.deps.document.visibilityState === 'hidden';
  }

  /** Shown again: the screen hears of what changed while hidden, all at once. */
  shown(): void {
    if (this.unheard) this.notify();
  }

  /**
   * The chat lines at once in the snapshot, while the listeners hear of them at the next frame,
   * together with every other line that came before it: a burst of lines draws the screen once.
   */
  updateMessagesSoon(messages: RoomView['messages']): void {
    this.view = { ...this.view, messages };
    this.unheard = true;
    if (this.frameAsked) return;
    this.frameAsked = true;
    this.deps.nextFrame(() => {
      this.frameAsked = false;
      if (this.unheard) this.notify();
    });
  }

  private notify(): void {
    this.unheard = false;
    for (const listener of [...this.listeners]) listener();
  }

  renderMedia(): void {
    this.update({ media: { ...this.media } });
  }
}
