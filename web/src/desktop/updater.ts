import type { ShellBridge } from './bridge';

/** Bindings of the shell's updater; imported only when the shell is present. */

/** An update the shell holds under `rid`; `body` is its release notes. */
export interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export type DownloadEvent =
  | { event: 'Started'; contentLength: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);

function updateOf(reply: unknown): Update | null {
  if (reply === null || reply === undefined) return null;
  const u = reply as Record<string, unknown>;
  if (typeof u.rid !== 'number' || typeof u.version !== 'string') throw new Error('the shell gave no update');
  return {
    rid: u.rid,
    currentVersion: textOrNull(u.currentVersion) ?? '',
    version: u.version,
    date: textOrNull(u.date),
    body: textOrNull(u.body),
  };
}

function downloadEventOf(message: unknown): DownloadEvent | null {
  const m = message as { event?: unknown; data?: { contentLength?: unknown; chunkLength?: unknown } } | null;
  switch (m?.event) {
    case 'Started': {
      const length = m.data?.contentLength;
      return { event: 'Started', contentLength: typeof length === 'number' ? length : null };
    }
    case 'Progress': {
      const length = m.data?.chunkLength;
      return typeof length === 'number' ? { event: 'Progress', chunkLength: length } : null;
    }
    case 'Finished':
      return { event: 'Finished' };
    default:
      return null;
  }
}

/** Asks the update endpoint for a newer version; null when there is none. */
export async function check(bridge: ShellBridge, options: { timeout: number }): Promise<Update | null> {
  return updateOf(await bridge.invoke('plugin:updater|check', { timeout: options.timeout }));
}

/** Downloads, verifies and installs the update; returns once the installer has it. */
export async function downloadAndInstall(bridge: ShellBridge, rid: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = bridge.channel((message) => {
    const event = downloadEventOf(message);
    if (event) onEvent(event);
  });
  try {
    await bridge.invoke('plugin:updater|download_and_install', { rid, onEvent: channel.id });
  } finally {
    channel.close();
  }
}
