import { postInBackground } from './backgroundPost';
import { reportPlatform } from './reportPlatform';

export type ReportLevel = 'error' | 'warn' | 'crash';

export interface ReportExtras {
  stack?: string;
  context?: string;
}

export interface ReportRecord {
  version: string;
  platform: string;
  cid: string;
  level: ReportLevel;
  message: string;
  stack: string;
  context: string;
}

export interface ErrorReporter {
  /** Sends one report in the background; drops repeats and everything past the cap. Never throws. */
  report(level: ReportLevel, message: string, extras?: ReportExtras): void;
}

export interface ErrorReporterDeps {
  fetch: typeof fetch;
  /** The service base address. */
  origin: string;
  clientId: () => string;
  version: string;
  isDesktop: boolean;
  webview: Pick<Navigator, 'platform' | 'language'>;
}

/** Reports sent per page load at most. */
export const REPORT_CAP = 25;
/** Reports whose messages agree in this many leading characters count as one. */
const KEY_LENGTH = 120;
const MESSAGE_LENGTH = 500;
const STACK_LENGTH = 2000;
const CONTEXT_LENGTH = 500;

/** One reporter per page load: the set of sent keys and the count are never reset. */
export function createErrorReporter(deps: ErrorReporterDeps): ErrorReporter {
  const { fetch: fetchFn, origin, clientId, version, isDesktop, webview } = deps;
  const sentKeys = new Set<string>();
  return {
    report(level, message, extras = {}) {
      try {
        const key = `${level}|${message.slice(0, KEY_LENGTH)}`;
        if (sentKeys.has(key) || sentKeys.size >= REPORT_CAP) return;
        sentKeys.add(key);
        const record: ReportRecord = {
          version,
          platform: reportPlatform(isDesktop, webview),
          cid: clientId(),
          level,
          message: message.slice(0, MESSAGE_LENGTH),
          stack: (extras.stack ?? '').slice(0, STACK_LENGTH),
          context: (extras.context ?? '').slice(0, CONTEXT_LENGTH),
        };
        // keepalive lets a report outlive the page that sent it.
        postInBackground(fetchFn, `${origin}/api/report`, record, true);
      } catch {
        // Reporting a failure must never become a failure of its own.
      }
    },
  };
}
