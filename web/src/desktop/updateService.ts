import type { ReportLevel } from '../api/errorReporter';
import type { ShellBridge } from './bridge';
import type { DownloadEvent, Update } from './updater';

/** What the update screen and the shell read. */
export interface UpdateState {
  /** The newest update a check found; `notes` is "" when it has none. */
  available: { version: string; notes: string } | null;
  /** 0..1 while downloading, null when the size is unknown or nothing is installing. */
  progress: number | null;
  installing: boolean;
  /** The text of the last failed installation. */
  error: string | null;
}

export const INITIAL_UPDATE_STATE: UpdateState = Object.freeze({ available: null, progress: null, installing: false, error: null });

/** Delays before another check after 1, 2, 3, 4 and more failures in a row. */
export const RETRY_DELAYS_MS = [15_000, 30_000, 60_000, 120_000, 300_000] as const;
export const CHECK_INTERVAL_MS = 1_800_000;
export const CHECK_TIMEOUT_MS = 15_000;

export interface UpdaterBindings {
  check(bridge: ShellBridge, options: { timeout: number }): Promise<Update | null>;
  downloadAndInstall(bridge: ShellBridge, rid: number, onEvent: (event: DownloadEvent) => void): Promise<void>;
}

export interface ProcessBindings {
  restart(bridge: ShellBridge): Promise<void>;
}

export interface UpdateServiceDeps {
  /** Null in a plain browser: then nothing is checked or installed. */
  bridge: ShellBridge | null;
  loadUpdater: () => Promise<UpdaterBindings>;
  loadProcess: () => Promise<ProcessBindings>;
  report: (level: ReportLevel, message: string) => void;
  log: Pick<Console, 'warn' | 'error'>;
  /** Where "online" is heard: the page's window. */
  network: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

/** Checks for, downloads and installs updates through the shell's updater. */
export class UpdateService {
  private state: UpdateState = INITIAL_UPDATE_STATE;
  private readonly listeners = new Set<() => void>();
  private pending: Update | null = null;
  private failures = 0;

  constructor(private readonly deps: UpdateServiceDeps) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): UpdateState => this.state;

  private set(patch: Partial<UpdateState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** True when the check got an answer, whether or not it found an update. */
  readonly check = async (): Promise<boolean> => {
    const { bridge } = this.deps;
    if (!bridge) return false;
    try {
      const found = await (await this.deps.loadUpdater()).check(bridge, { timeout: CHECK_TIMEOUT_MS });
      this.failures = 0;
      // A check during an installation leaves it alone: replacing the pending update or its
      // progress would offer the user a second download of what is already being installed.
      if (found && !this.state.installing) {
        this.pending = found;
        this.set({ available: { version: found.version, notes: found.body ?? '' }, error: null, installing: false, progress: null });
      }
      return true;
    } catch (e) {
      this.deps.log.warn('update check failed', e);
      return false;
    }
  };

  readonly install = async (): Promise<void> => {
    const { bridge } = this.deps;
    const update = this.pending;
    if (!bridge || !update || this.state.installing) return;
    this.set({ installing: true, progress: 0, error: null });
    let total = 0;
    let received = 0;
    const onEvent = (event: DownloadEvent) => {
      if (event.event === 'Started') {
        total = event.contentLength ?? 0;
      } else if (event.event === 'Progress') {
        received += event.chunkLength;
        this.set({ progress: total > 0 ? Math.min(1, received / total) : null });
      } else {
        this.set({ progress: 1 });
      }
    };
    try {
      await (await this.deps.loadUpdater()).downloadAndInstall(bridge, update.rid, onEvent);
      await (await this.deps.loadProcess()).restart(bridge);
    } catch (e) {
      this.deps.log.error('update install failed', e);
      this.deps.report('error', `update failed: ${String(e)}`);
      this.set({ installing: false, progress: null, error: String(e) });
    }
  };

  /** Checks now, every 30 minutes and whenever the network returns, retrying failed checks; returns the stop. */
  startSchedule(): () => void {
    if (!this.deps.bridge) return () => {};
    let live = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const run = async () => {
      if (!live) return;
      if ((await this.check()) || !live) return;
      const delay = RETRY_DELAYS_MS[Math.min(this.failures, RETRY_DELAYS_MS.length - 1)];
      this.failures++;
      clearTimeout(retry);
      retry = setTimeout(() => void run(), delay);
    };
    const onOnline = () => void run();
    const interval = setInterval(() => void run(), CHECK_INTERVAL_MS);
    this.deps.network.addEventListener('online', onOnline);
    void run();
    return () => {
      live = false;
      clearInterval(interval);
      clearTimeout(retry);
      this.deps.network.removeEventListener('online', onOnline);
    };
  }
}
