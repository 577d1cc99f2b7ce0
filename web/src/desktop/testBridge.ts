import type { ShellBridge } from './bridge';

type Responder = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the shell's bridge: records every command, answers each from a responder the
 * test sets (null by default; a thrown value becomes the failure), and runs the event hub's
 * listen, unlisten and emit over numbered callback channels.
 */
export function fakeBridge() {
  const commands: Array<[string, Record<string, unknown>]> = [];
  const responders = new Map<string, Responder>();
  const channels = new Map<number, (message: unknown) => void>();
  const listeners: Array<{ id: number; event: string; handler: number }> = [];
  let nextId = 1;

  responders.set('plugin:event|listen', (args) => {
    const id = nextId++;
    listeners.push({ id, event: String(args.event), handler: Number(args.handler) });
    return id;
  });
  responders.set('plugin:event|unlisten', (args) => {
    const at = listeners.findIndex((l) => l.id === args.eventId && l.event === args.event);
    if (at >= 0) listeners.splice(at, 1);
    return null;
  });

  const bridge: ShellBridge = {
    async invoke(cmd, args) {
      const a = (args ?? {}) as Record<string, unknown>;
      commands.push([cmd, a]);
      const respond = responders.get(cmd);
      return respond ? await respond(a) : null;
    },
    channel(onMessage) {
      const id = nextId++;
      channels.set(id, onMessage);
      return { id, close: () => channels.delete(id) };
    },
  };

  return {
    bridge,
    commands,
    /** The names of the commands sent so far, in order. */
    names: () => commands.map(([cmd]) => cmd),
    count: (cmd: string) => commands.filter(([c]) => c === cmd).length,
    on(cmd: string, respond: Responder) {
      responders.set(cmd, respond);
    },
    /** Sends a message on a callback channel, as the shell does for download progress. */
    send(channel: number, message: unknown) {
      channels.get(channel)?.(message);
    },
    /** Sends a shell event to the listeners that exist now, and to no later one. */
    emit(event: string, payload: unknown) {
      for (const l of listeners.filter((x) => x.event === event)) channels.get(l.handler)?.({ event, id: l.id, payload });
    },
    openChannels: () => channels.size,
    listenerCount: (event: string) => listeners.filter((l) => l.event === event).length,
  };
}

export type FakeBridge = ReturnType<typeof fakeBridge>;

/** A promise the test settles when it chooses. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** For testing-library's waits: a passing wait ends as soon as it holds, so a busy machine gets a long deadline. */
export const PATIENT = { timeout: 30_000 };
