import { firstInviteLink } from '../crypto/deepLinks';
import type { Invite } from '../crypto/inviteCode';
import type { ShellBridge } from './bridge';
import type { Unlisten } from './events';

export interface DeepLinkBindings {
  getCurrent(bridge: ShellBridge): Promise<string[] | null>;
  onOpenUrl(bridge: ShellBridge, handler: (links: string[]) => void): Promise<Unlisten>;
}

export interface StartupLinksDeps {
  /** Null in a plain browser: then no links are read. */
  bridge: ShellBridge | null;
  load: () => Promise<DeepLinkBindings>;
}

const sameLinks = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((link, i) => link === b[i]);

/**
 * Hands `onInvite` the invite of the start-up links and of every second launch's links; returns the stop.
 *
 * The shell sends a second launch's links only to listeners that exist, and the start-up read
 * answers with the latest launch's links: so it subscribes before reading, and drops a read that
 * only repeats an event that arrived while the read was under way.
 */
export function watchStartupLinks(deps: StartupLinksDeps, onInvite: (invite: Invite) => void): () => void {
  let live = true;
  let unlisten: Unlisten | null = null;
  const hand = (links: readonly string[] | null) => {
    const invite = firstInviteLink(links ?? []);
    if (invite && live) onInvite(invite);
  };
  const start = async (bridge: ShellBridge) => {
    const deepLink = await deps.load();
    if (!live) return;
    let reading = true;
    const heardWhileReading: string[][] = [];
    try {
      const stop = await deepLink.onOpenUrl(bridge, (links) => {
        if (reading) heardWhileReading.push(links);
        hand(links);
      });
      if (!live) return void stop().catch(() => {});
      unlisten = stop;
    } catch {
      // Without the subscription the start-up links still count.
    }
    const current = await deepLink.getCurrent(bridge).catch(() => null);
    reading = false;
    if (current && heardWhileReading.some((links) => sameLinks(links, current))) return;
    hand(current);
  };
  if (deps.bridge) void start(deps.bridge).catch(() => {});
  return () => {
    live = false;
    void unlisten?.().catch(() => {});
  };
}
