// The update, start-with-the-system and start-up link hooks with the update screen, hosted the
// way the application shell hosts them, driven through window.host by the desktop tests. Built
// into a test variant of the program, so the shell's services answer for real.
import { createElement, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { createErrorReporter } from '../../../../../web/src/api/errorReporter';
import { isDesktop } from '../../../../../web/src/api/isDesktop';
import { API_ORIGIN, APP_VERSION } from '../../../../../web/src/config';
import type { Invite } from '../../../../../web/src/crypto/inviteCode';
import { useAutostartSetting, type AutostartSurface } from '../../../../../web/src/desktop/useAutostartSetting';
import { useStartupLinks } from '../../../../../web/src/desktop/useStartupLinks';
import { useUpdateService, type UpdateSurface } from '../../../../../web/src/desktop/useUpdateService';
import { textsFor } from '../../../../../web/src/i18n';
import type { RoomStatus } from '../../../../../web/src/room/roomController';
import { UpdateScreen } from '../../../../../web/src/ui/update/UpdateScreen';
import { useUpdateFlow } from '../../../../../web/src/ui/update/useUpdateFlow';
import '../../../../../web/src/ui/styles.css';

export interface Host {
  invites: Invite[];
  update: UpdateSurface | null;
  autostart: AutostartSurface | null;
  /** Stands in for the room controller's status. */
  setRoomStatus: (status: RoomStatus) => void;
  /** Every status line the update screen has shown, in order. */
  statuses: string[];
  /** Resolves with `statuses` once the screen has shown `text`. */
  statusShown: (text: string) => Promise<string[]>;
}

declare global {
  interface Window {
    host: Host;
  }
}

const reporter = createErrorReporter({
  fetch: (input, init) => fetch(input, init),
  origin: API_ORIGIN,
  clientId: () => 'c-e2e-desktop',
  version: APP_VERSION,
  isDesktop,
  webview: navigator,
});

const statuses: string[] = [];
const waiting: Array<{ text: string; done: (seen: string[]) => void }> = [];
// Recorded as the page changes, not polled: the installing status lasts only until the restart.
new MutationObserver(() => {
  const text = document.querySelector('.update-status')?.textContent;
  if (text === undefined || text === null || text === statuses.at(-1)) return;
  statuses.push(text);
  for (const w of waiting.filter((x) => x.text === text)) w.done([...statuses]);
}).observe(document.body, { childList: true, subtree: true, characterData: true });

const host: Host = {
  invites: [],
  update: null,
  autostart: null,
  setRoomStatus: () => {},
  statuses,
  statusShown: (text) =>
    statuses.includes(text) ? Promise.resolve([...statuses]) : new Promise((done) => waiting.push({ text, done })),
};
window.host = host;

function Shell() {
  const [status, setStatus] = useState<RoomStatus>('idle');
  const update = useUpdateService(reporter.report);
  const due = useUpdateFlow(update, status);
  const autostart = useAutostartSetting();
  useStartupLinks((invite) => host.invites.push(invite));
  useEffect(() => {
    Object.assign(host, { update, autostart, setRoomStatus: setStatus });
  });
  return due ? createElement(UpdateScreen, { t: textsFor('en'), update, install: update.install }) : null;
}

createRoot(document.getElementById('root')!).render(createElement(Shell));
