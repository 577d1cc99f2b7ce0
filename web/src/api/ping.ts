import { postInBackground } from './backgroundPost';

export interface PingDeps {
  fetch: typeof fetch;
  /** The service base address. */
  origin: string;
  clientId: () => string;
  version: string;
  /** The stored session's token, or null for a guest. */
  sessionToken: () => string | null;
  webview: Pick<Navigator, 'platform' | 'userAgent'>;
}

/** "Win32 · 10.0": the webview's platform and the Windows version its user agent names, if any. */
export function pingPlatform(webview: PingDeps['webview']): string {
  const windowsVersion = /Windows NT ([0-9.]+)/.exec(webview.userAgent)?.[1] ?? '';
  return `${webview.platform || '?'} \u00b7 ${windowsVersion}`.trim();
}

/** The one start ping of a page load; the session token travels in the body only. Never throws. */
export function startPing(deps: PingDeps): void {
  try {
    postInBackground(deps.fetch, `${deps.origin}/api/ping`, {
      cid: deps.clientId(),
      version: deps.version,
      platform: pingPlatform(deps.webview),
      session: deps.sessionToken(),
    });
  } catch {
    // Storage that cannot be read costs the ping, nothing more.
  }
}
