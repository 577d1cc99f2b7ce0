import { shellBridge, type ShellBridge } from '../desktop/bridge';
import { keyName } from './keyName';

export interface PushToTalkBinding {
  release(): void;
}

type HeldCallback = (held: boolean) => void;
type KeySource = Pick<Window, 'addEventListener' | 'removeEventListener'>;

export interface PushToTalkEnv {
  bridge: () => ShellBridge | null;
  target: KeySource;
}

const defaultEnv = (): PushToTalkEnv => ({ bridge: shellBridge, target: window });

/** Typing the key into a text field must not open the microphone. */
function isTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return el?.tagName === 'INPUT' || el?.tagName === 'TEXTAREA' || el?.isContentEditable === true;
}

/** Reports when `key` (a name made by keyName) becomes held and released. */
export async function bindPushToTalk(key: string, onHeld: HeldCallback, env: PushToTalkEnv = defaultEnv()): Promise<PushToTalkBinding> {
  const bridge = env.bridge();
  return bridge ? bindGlobal(bridge, key, onHeld) : bindWindow(env.target, key, onHeld);
}

async function bindGlobal(bridge: ShellBridge, key: string, onHeld: HeldCallback): Promise<PushToTalkBinding> {
  const shortcuts = await import('../desktop/globalShortcut');
  // Clears a registration an earlier binding of the same key may have left.
  await shortcuts.unregister(bridge, key).catch(() => undefined);
  let held = false;
  let released = false;
  const channel = await shortcuts.register(bridge, key, (state) => {
    const now = state === 'Pressed';
    if (released || now === held) return;
    held = now;
    onHeld(now);
  });
  return {
    release() {
      released = true;
      channel.close();
      void shortcuts.unregister(bridge, key).catch(() => undefined);
    },
  };
}

function bindWindow(target: KeySource, key: string, onHeld: HeldCallback): PushToTalkBinding {
  let held = false;
  const end = () => {
    if (!held) return;
    held = false;
    onHeld(false);
  };
  const down = (e: KeyboardEvent) => {
    if (held || keyName(e.code) !== key || isTextField(e.target)) return;
    held = true;
    onHeld(true);
  };
  const up = (e: KeyboardEvent) => {
    if (keyName(e.code) === key) end();
  };
  // A release while another window has the focus never reaches us; without this the microphone
  // would stay open after the user switched away holding the key.
  const blur = () => end();
  target.addEventListener('keydown', down);
  target.addEventListener('keyup', up);
  target.addEventListener('blur', blur);
  return {
    release() {
      target.removeEventListener('keydown', down);
      target.removeEventListener('keyup', up);
      target.removeEventListener('blur', blur);
    },
  };
}
