// The shared menus, confirmation and select on a page of their own, for the browser and window
// tests. Its stylesheet lays them out only; the interface's own look is not part of it.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { textsFor } from '../../../../../web/src/i18n';
import {
  ConfirmDialog,
  ContextMenu,
  SelectMenu,
  useContextMenuState,
  windowRect,
  type Confirmation,
  type SelectOption,
} from '../../../../../web/src/ui/common';
import type { MenusPage } from '../../../lib/menusPage.ts';
import './page.css';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

const t = textsFor('en');
const log: string[] = [];
const note = (what: string) => () => void log.push(what);

const devices: SelectOption[] = [
  { value: '', label: 'System default' },
  { value: 'usb', label: 'USB headset' },
  { value: 'hdmi', label: 'HDMI output' },
];
const many: SelectOption[] = Array.from({ length: 40 }, (_, i) => ({ value: `d${i + 1}`, label: `Device ${i + 1}` }));

let ask: (c: Confirmation) => void = () => {};

function Page() {
  const menu = useContextMenuState();
  const [confirm, setConfirm] = useState<Confirmation | null>(null);
  const [device, setDevice] = useState('usb');
  const [longDevice, setLongDevice] = useState('d3');
  ask = setConfirm;
  const signOut: Confirmation = { text: 'Sign out of this device?', yes: 'Sign out', danger: true, onYes: note('sign out') };

  return (
    <div
      className="shell"
      onContextMenu={(e) => {
        e.preventDefault();
        menu.open(e, [
          { label: 'Send a message', onClick: note('message') },
          { label: '', sep: true },
          { label: 'Invite to the room', disabled: true, onClick: note('invite') },
          { label: 'Block', danger: true, onClick: note('block') },
        ], 'Ada Lovelace');
      }}
    >
      <button
        type="button"
        id="account"
        className="anchor"
        onClick={(e) =>
          menu.open(windowRect(e.currentTarget), [
            { label: 'Edit profile', onClick: note('profile') },
            { label: 'Settings', onClick: note('settings') },
            { label: '', sep: true },
            { label: 'Sign out', danger: true, onClick: () => setConfirm(signOut) },
          ])
        }
      >
        Account
      </button>
      <div id="devices" className="place">
        <SelectMenu value={device} options={devices} ariaLabel="Microphone" onChange={(v) => (log.push(`device ${v}`), setDevice(v))} />
      </div>
      <div className="scroller">
        <p>A scrolled box, like the settings dialog's body.</p>
        <SelectMenu value={longDevice} options={many} ariaLabel="Speaker" onChange={(v) => (log.push(`device ${v}`), setLongDevice(v))} />
        <div className="filler" />
      </div>
      <ContextMenu menu={menu.menu} onClose={menu.close} />
      {confirm ? <ConfirmDialog state={confirm} onClose={() => (log.push('closed'), setConfirm(null))} /> : null}
    </div>
  );
}

const ui: MenusPage = {
  log,
  setZoom: (zoom) => document.documentElement.style.setProperty('--ui-zoom', String(zoom)),
  confirm: (danger) =>
    ask(danger
      ? { text: 'Remove Ada from your friends?', yes: 'Remove', danger: true, onYes: note('yes') }
      : { text: 'Leave this room and join the other one?', yes: 'Join', onYes: note('yes') }),
};
window.ui = ui;
createRoot(document.getElementById('root')!).render(<TextContext value={t}><Page /></TextContext>);
