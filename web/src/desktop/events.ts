import type { ShellBridge } from './bridge';

/** Bindings of the shell's event hub; imported only when the shell is present. */

/** Ends a subscription; the handler gets nothing more once it is called. */
export type Unlisten = () => Promise<void>;

/** Subscribes to a shell event of any target; the handler gets each event's payload. */
export async function listen(bridge: ShellBridge, event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const channel = bridge.channel((message) => handler((message as { payload?: unknown } | null)?.payload));
  let eventId: unknown;
  try {
    eventId = await bridge.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: channel.id });
  } catch (e) {
    channel.close();
    throw e;
  }
  return async () => {
    channel.close();
    await bridge.invoke('plugin:event|unlisten', { event, eventId });
  };
}
