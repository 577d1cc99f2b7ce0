import { API_ORIGIN, APP_VERSION } from '../config';
import { shellBridge } from '../desktop/bridge';
import { createErrorReporter } from '../api/errorReporter';
import { installErrorReporter } from '../api/installErrorReporter';
import { isDesktop } from '../api/isDesktop';
import { clientId } from './api';

/** The page's one reporter: its de-duplication and cap hold for the whole page load. */
export const reporter = createErrorReporter({
  fetch: (input, init) => fetch(input, init),
  origin: API_ORIGIN,
  clientId,
  version: APP_VERSION,
  isDesktop,
  webview: navigator,
});

/** Once, before the first render: page errors and, in the shell, the crash texts of earlier runs. */
export function installPageErrorReporter(): void {
  installErrorReporter(reporter, {
    target: window,
    isDesktop,
    invoke: async (command) => {
      const bridge = shellBridge();
      if (!bridge) throw new Error('no shell bridge');
      return bridge.invoke(command);
    },
  });
}
