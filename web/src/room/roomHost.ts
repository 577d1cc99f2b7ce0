import type { KeyValueStore } from '../api/storage';
import { readDevices, storeChoice, type DeviceChoice } from './media/devices';
import type { RoomController } from './roomController';
import { failureMessage, idleView, type RoomStart } from './roomCore';
import type { RoomControllerDeps } from './roomDeps';
import type { JoinOptions, JoinResult, RoomView } from './roomTypes';

/** The interface text key of a room whose chunk could not be loaded. */
export const ROOM_CHUNK_ERROR = 'errRoomChunk';

/** What the page needs of the room before its code is loaded, and how to load it. */
export interface RoomHostDeps {
  storage: KeyValueStore;
  /** The device lists without the room chunk: read without asking for permission. */
  devices: RoomControllerDeps['devices'];
  report: RoomControllerDeps['report'];
  /** Loads the room chunk; what it answers makes the controller. */
  load(): Promise<(start: RoomStart) => RoomController>;
  /** Runs once the page is idle; the returned function cancels that. */
  whenIdle(run: () => void): () => void;
}

/** The controller's operations that only mean something with its code loaded. */
type Loaded = Pick<
  RoomController,
  | 'toggleMic' | 'toggleDeafen' | 'setPttEnabled' | 'setPttKey' | 'setNoise' | 'toggleShare' | 'setPeerVolume'
  | 'sendChat' | 'sendFile' | 'loadFile' | 'playEffect' | 'rename' | 'kick' | 'moderate' | 'setAdmin'
  | 'setPersistent' | 'setMotd' | 'ban' | 'unban' | 'loadAdminInfo' | 'uploadSfx' | 'deleteSfx'
>;

/**
 * The room as the page sees it from its first paint: the idle view, the device choices and `join`,
 * while LiveKit and the controller load on their own, with the first join or once the page is idle.
 * When the code is there the controller takes over the view and every operation.
 */
export class RoomHost {
  private view: RoomView;
  private readonly listeners = new Set<() => void>();
  private controller: RoomController | null = null;
  private stopController: (() => void) | null = null;
  private making: Promise<(start: RoomStart) => RoomController> | null = null;
  private started = false;
  /** Stops following device changes before the controller does. */
  private unfollow: (() => void) | null = null;
  /** Counts joins and leaves: a join that waited for the code and was overtaken gives up. */
  private turns = 0;
  private joining = false;

  constructor(
    private readonly start: { pttKey: string; noise: boolean },
    private readonly deps: RoomHostDeps,
  ) {
    this.view = idleView(start, deps.storage);
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): RoomView => this.controller?.getSnapshot() ?? this.view;

  /** Reads the devices and follows their changes, and loads the room chunk once the page is idle. */
  run(): () => void {
    this.started = true;
    if (this.controller) this.stopController = this.controller.start();
    else {
      const changed = () => void this.readDevices();
      const events = this.deps.devices.events;
      events?.addEventListener('devicechange', changed);
      this.unfollow = () => events?.removeEventListener('devicechange', changed);
      void this.readDevices();
    }
    const cancelWarmUp = this.deps.whenIdle(() => void this.loaded().catch(() => {}));
    return () => {
      this.started = false;
      cancelWarmUp();
      this.unfollow?.();
      this.unfollow = null;
      this.stopController?.();
      this.stopController = null;
    };
  }

  clearError(): void {
    if (this.controller) this.controller.clearError();
    else this.update({ error: null });
  }

  /** As the controller's join; a room chunk that cannot be loaded is an error of the join. */
  async join(options: JoinOptions): Promise<JoinResult | null> {
    if (this.controller) return this.controller.join(options);
    if (this.joining) return null;
    const turn = ++this.turns;
    this.joining = true;
    this.update({ status: 'connecting', error: null });
    let make: (start: RoomStart) => RoomController;
    try {
      make = await this.maker();
    } catch (e) {
      if (turn === this.turns) this.loadFailed(e);
      return null;
    } finally {
      this.joining = false;
    }
    // Taken over and joined in one step: the view goes from connecting to the join's own connecting.
    const controller = this.controller ?? this.adopt(make, false);
    if (turn !== this.turns) {
      this.emit();
      return null;
    }
    return controller.join(options);
  }

  leave(): Promise<void> {
    this.turns++;
    if (this.controller) return this.controller.leave();
    if (this.joining) this.update({ status: 'idle' });
    return Promise.resolve();
  }

  refreshDevices(): Promise<void> {
    return this.controller ? this.controller.refreshDevices() : this.readDevices();
  }

  setMic(id: string): Promise<void> {
    return this.choose('micId', id, (c) => c.setMic(id));
  }

  setSpeaker(id: string): Promise<void> {
    return this.choose('speakerId', id, (c) => c.setSpeaker(id));
  }

  readonly toggleMic = this.later('toggleMic');
  readonly toggleDeafen = this.later('toggleDeafen');
  readonly setPttEnabled = this.later('setPttEnabled');
  readonly setPttKey = this.later('setPttKey');
  readonly setNoise = this.later('setNoise');
  readonly toggleShare = this.later('toggleShare');
  readonly setPeerVolume = this.later('setPeerVolume');
  readonly sendChat = this.later('sendChat');
  readonly sendFile = this.later('sendFile');
  readonly loadFile = this.later('loadFile');
  readonly playEffect = this.later('playEffect');
  readonly rename = this.later('rename');
  readonly kick = this.later('kick');
  readonly moderate = this.later('moderate');
  readonly setAdmin = this.later('setAdmin');
  readonly setPersistent = this.later('setPersistent');
  readonly setMotd = this.later('setMotd');
  readonly ban = this.later('ban');
  readonly unban = this.later('unban');
  readonly loadAdminInfo = this.later('loadAdminInfo');
  readonly uploadSfx = this.later('uploadSfx');
  readonly deleteSfx = this.later('deleteSfx');

  /**
   * The operation of the controller, at once when it is there. Before, it waits for the code; these are
   * reached from a room, where the code is loaded, so the wait is for a call that raced the loading.
   */
  private later<K extends keyof Loaded>(name: K): Loaded[K] {
    type Run = (...args: unknown[]) => unknown;
    return ((...args: unknown[]) => {
      const run = (c: RoomController) => (c[name] as Run)(...args);
      if (this.controller) return run(this.controller);
      return this.loaded().then(run, (e: unknown) => this.loadFailed(e));
    }) as Loaded[K];
  }

  private maker(): Promise<(start: RoomStart) => RoomController> {
    this.making ??= this.deps.load().catch((e: unknown) => {
      // The next join tries again.
      this.making = null;
      throw e;
    });
    return this.making;
  }

  private async loaded(): Promise<RoomController> {
    const make = await this.maker();
    return this.controller ?? this.adopt(make);
  }

  /** The controller takes over, made with the state the page holds so far. */
  private adopt(make: (start: RoomStart) => RoomController, announce = true): RoomController {
    const controller = make({ ...this.start, devices: this.view.devices });
    this.controller = controller;
    controller.subscribe(() => this.emit());
    this.unfollow?.();
    this.unfollow = null;
    if (this.started) this.stopController = controller.start();
    if (announce) this.emit();
    return controller;
  }

  private loadFailed(e: unknown): void {
    this.deps.report('warn', `room code failed to load: ${failureMessage(e)}`);
    this.update({ status: 'idle', error: ROOM_CHUNK_ERROR });
  }

  private async readDevices(): Promise<void> {
    try {
      const { devices, changed } = await readDevices(this.deps.devices.list, this.view, this.deps.storage);
      this.update({ devices });
      for (const [field, id] of changed) void this.choose(field, id, () => Promise.resolve());
    } catch (e) {
      console.warn('devices', e);
    }
  }

  private choose(field: DeviceChoice, id: string, inRoom: (c: RoomController) => Promise<void>): Promise<void> {
    if (this.controller) return inRoom(this.controller);
    storeChoice(this.deps.storage, field, id, this.view.devices);
    this.update({ [field]: id });
    return Promise.resolve();
  }

  private update(change: Partial<RoomView>): void {
    this.view = { ...this.view, ...change };
    if (!this.controller) this.emit();
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
