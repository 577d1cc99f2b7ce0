import type { ShellBridge } from './bridge';
import { listen, type Unlisten } from './events';

/** Bindings of the shell's link-scheme service; imported only when the shell is present. */

export const NEW_URL_EVENT = 'deep-link://new-url';

/** The link texts of a reply or an event; anything that is not a list of texts holds none. */
function linksOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** The links the program was started with, or those of the latest second launch; null when none. */
export async function getCurrent(bridge: ShellBridge): Promise<string[] | null> {
  const reply = await bridge.invoke('plugin:deep-link|get_current');
  return reply === null || reply === undefined ? null : linksOf(reply);
}

/** Calls the handler with the links of every second launch from now on. */
export function onOpenUrl(bridge: ShellBridge, handler: (links: string[]) => void): Promise<Unlisten> {
  return listen(bridge, NEW_URL_EVENT, (payload) => handler(linksOf(payload)));
}
