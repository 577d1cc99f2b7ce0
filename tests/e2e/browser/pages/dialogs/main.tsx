// The account, settings and bug-report dialogs over the page's real services, opened the way the
// application shell opens them; driven through window.dialogs by the browser and desktop tests.
import '../../../../../web/src/ui/styles.css';
import '../../../../../web/src/ui/app/app.css';
import { useEffect, useMemo, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { useAccountService } from '../../../../../web/src/account/useAccountService';
import { useAutostartSetting } from '../../../../../web/src/desktop/useAutostartSetting';
import { textsFor, type Lang } from '../../../../../web/src/i18n';
import { useRoomController } from '../../../../../web/src/room/useRoomController';
import { AccountDialog } from '../../../../../web/src/ui/account/AccountDialog';
import { BugReportDialog } from '../../../../../web/src/ui/feedback/BugReportDialog';
import { applyBackground, applyTheme } from '../../../../../web/src/ui/look/appearance';
import { useAccent, useBackground, useTheme } from '../../../../../web/src/ui/look/useAppearance';
import { SettingsDialog } from '../../../../../web/src/ui/settings/SettingsDialog';
import type { AccountMode } from '../../../../../web/src/ui/account/AccountDialog';
import { pageServices } from '../../../../../web/src/page/shellServices';
import { useSavedRooms } from '../../../../../web/src/ui/app/useSavedRooms';
import { TextContext } from '../../../../../web/src/ui/common/textContext';

type Open = { kind: 'settings' } | { kind: 'account'; mode: AccountMode } | { kind: 'report' } | null;

const services = pageServices();
const seen = { done: [] as string[], toasts: [] as string[] };
const media = { pttKey: 'F8', noise: true };

function Host() {
  const [lang, setLang] = useState<Lang>('en');
  const [open, setOpen] = useState<Open>(null);
  const t = textsFor(lang);
  const account = useAccountService(services.account);
  const room = useRoomController(media, services.roomDeps);
  const autostart = useAutostartSetting();
  const accent = useAccent();
  const theme = useTheme();
  const background = useBackground();
  const [rooms, setRooms] = useSavedRooms(services.savedRooms, services.account, account.user?.id ?? null, null);

  const api = useMemo(
    () => ({
      open: (kind: 'settings' | 'account' | 'report', mode: AccountMode = 'login') => setOpen(kind === 'account' ? { kind, mode } : { kind }),
      lang: setLang,
      account: services.account,
      /** Opens a new room with the microphone on and saves it, as the shell's join does. */
      async join(title: string) {
        const joined = await room.join({ name: 'Tester', micOn: true, noise: true, title });
        if (joined) setRooms(services.savedRooms.addRoom({ room: joined.invite.room, secret: joined.invite.secret, title: joined.title }));
        return joined ? { room: joined.invite.room, secret: joined.invite.secret } : null;
      },
      async joinSaved(code: string) {
        const saved = services.savedRooms.loadRooms().find((r) => r.room === code);
        if (!saved) return null;
        const joined = await room.join({ invite: `${saved.room}-${saved.secret}`, name: 'Tester', micOn: true, noise: true, title: saved.title });
        return joined ? joined.invite.room : null;
      },
      leave: () => room.leave(),
      pullRooms: () => services.account.pullRooms([], services.account.user()?.id ?? ''),
    }),
    [room, setRooms],
  );
  useEffect(() => {
    Object.assign(window, {
      dialogs: { ...api, ...seen, open: api.open, state: () => ({ open, user: account.user, rooms, status: room.status, autostart: autostart.enabled, inputs: room.devices.inputs.length }) },
    });
  });

  const close = () => setOpen(null);
  return (
    <TextContext value={t}>
      <div className="shell">
        <div className="main"><div className="hero-bg" aria-hidden="true" /></div>
        {open?.kind === 'settings' && (
          <SettingsDialog
            room={room}
            autostart={autostart}
            {...accent}
            {...theme}
            {...background}
            onClose={close}
            user={account.user}
            onAccount={(mode) => setOpen({ kind: 'account', mode })}
            onSignOut={() => void services.account.logout()}
            onReport={() => setOpen({ kind: 'report' })}
          />
        )}
        {open?.kind === 'account' && (
          <AccountDialog
            key={open.mode}
            account={account}
            mode={open.mode}
            rooms={rooms}
            onClose={close}
            onDone={(mode) => {
              seen.done.push(mode);
              close();
            }}
          />
        )}
        {open?.kind === 'report' && <BugReportDialog context="home" onClose={close} onToast={(text) => seen.toasts.push(text)} />}
      </div>
    </TextContext>
  );
}

applyTheme();
applyBackground();
createRoot(document.getElementById('root')!).render(<Host />);
