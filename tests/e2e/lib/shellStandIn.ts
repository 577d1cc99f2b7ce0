import type { Page } from 'playwright-core';
import { addPageScript } from './pageScript.ts';

declare global {
  interface Window {
    /** Hands links over as the desktop shell does when the program is launched a second time with them. */
    __secondLaunch?: (links: string[]) => void;
  }
}

/**
 * Gives `page`, from its next load on, the desktop shell's command bridge for links only: the
 * start-up links answer the page's read, and `secondLaunch` sends the shell's link event (a plain
 * browser takes no link at all). The title bar's window is never maximized; every other command
 * fails as a command the shell does not know.
 */
export async function withShellLinks(page: Page, startLinks: string[] | null = null): Promise<void> {
  await addPageScript(page, (links: string[] | null) => {
    const callbacks = new Map<number, (message: unknown) => void>();
    const listeners: Array<{ id: number; event: string; handler: number }> = [];
    let nextId = 1;
    let current = links;
    const invoke = async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === 'plugin:deep-link|get_current') return current;
      // The title bar reads the window's state.
      if (cmd === 'plugin:window|is_maximized') return false;
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        listeners.push({ id, event: String(args?.event), handler: Number(args?.handler) });
        return id;
      }
      if (cmd === 'plugin:event|unlisten') {
        const at = listeners.findIndex((l) => l.id === args?.eventId && l.event === args?.event);
        if (at >= 0) listeners.splice(at, 1);
        return null;
      }
      throw `Command ${cmd} not found`;
    };
    Object.defineProperty(window, '__PARLUNE_BRIDGE__', {
      value: Object.freeze({
        invoke,
        transformCallback(fn: (message: unknown) => void) {
          const id = nextId++;
          callbacks.set(id, fn);
          return id;
        },
        unregisterCallback: (id: number) => void callbacks.delete(id),
      }),
    });
    window.__secondLaunch = (next) => {
      current = next;
      for (const l of listeners.filter((x) => x.event === 'deep-link://new-url')) {
        const deliver = callbacks.get(l.handler);
        // The shell's messages arrive in a task of their own.
        if (deliver) setTimeout(() => deliver({ event: l.event, id: l.id, payload: next }));
      }
    };
  }, startLinks);
}

/** A second launch of the program with `links`, reaching the page. */
export const secondLaunch = (page: Page, ...links: string[]) => page.evaluate((l) => window.__secondLaunch!(l), links);
