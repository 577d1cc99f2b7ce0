import type { ErrorReporter } from './errorReporter';
import { errorText } from './errorText';

export interface InstallErrorReporterDeps {
  /** The page's window. */
  target: EventTarget;
  isDesktop: boolean;
  /** Runs a shell command; the bridge behind it is loaded on first use. */
  invoke: (command: string) => Promise<unknown>;
}

/** The crash text's opening is the report's message; the whole text goes as its stack. */
const CRASH_MESSAGE_LENGTH = 300;

/**
 * Reports the page's uncaught errors and unhandled rejections and, in the shell, the crash texts
 * left by earlier runs. Once per page load; the listeners stay and leave the webview's own handling alone.
 */
export function installErrorReporter(reporter: ErrorReporter, deps: InstallErrorReporterDeps): void {
  deps.target.addEventListener('error', (event) => {
    const { error, message, filename, lineno, colno } = event as ErrorEvent;
    const text = errorText(error ?? message);
    reporter.report('error', text.message, { stack: text.stack ?? `${filename}:${lineno}:${colno}` });
  });
  deps.target.addEventListener('unhandledrejection', (event) => {
    const text = errorText((event as PromiseRejectionEvent).reason);
    reporter.report('error', `unhandled: ${text.message}`, { stack: text.stack });
  });
  if (deps.isDesktop) reportCrashTexts(reporter, deps.invoke).catch(() => {});
}

async function reportCrashTexts(reporter: ErrorReporter, invoke: InstallErrorReporterDeps['invoke']): Promise<void> {
  let texts: unknown;
  try {
    texts = await invoke('take_crash_reports');
  } catch {
    texts = [];
  }
  if (!Array.isArray(texts)) return;
  for (const text of texts) {
    if (typeof text === 'string') reporter.report('crash', text.slice(0, CRASH_MESSAGE_LENGTH), { stack: text });
  }
}
