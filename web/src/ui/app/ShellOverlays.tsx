import { ConfirmDialog, ContextMenu } from '../common';
import { AccountDialog } from '../account/AccountDialog';
import { BugReportDialog } from '../feedback/BugReportDialog';
import { SettingsDialog } from '../settings/SettingsDialog';
import { UpdateScreen } from '../update/UpdateScreen';
import { ConnectingOverlay } from './ConnectingOverlay';
import './app.css';
import type { Shell } from './useShell';
import type { View } from './viewRules';

/** What lies over the screens: the update screen, the dialogs, the context menu, the connecting cover and the toast. */
export function ShellOverlays({ shell }: { shell: Shell }) {
  const { toast, showToast, account, user, room, inRoom, update, updateFlow, autostart, accent, theme, background, rooms, menu, signOut, accountDone, view, overlay, settingsOpen, setSettingsOpen, accountMode, setAccountMode, reportOpen, setReportOpen, confirmation, setConfirmation } = shell;
  return (
    <>
      {updateFlow.due && <UpdateScreen update={update} install={update.install} leave={updateFlow.leave} />}
      {settingsOpen && (
        <SettingsDialog
          room={room}
          autostart={autostart}
          {...accent}
          {...theme}
          {...background}
          onClose={() => setSettingsOpen(false)}
          user={user}
          onAccount={(mode) => {
            setSettingsOpen(false);
            setAccountMode(mode);
          }}
          onSignOut={() => void signOut()}
          onReport={() => {
            setSettingsOpen(false);
            setReportOpen(true);
          }}
        />
      )}
      {accountMode && (
        <AccountDialog account={account} mode={accountMode} rooms={rooms} onClose={() => setAccountMode(null)} onDone={accountDone} />
      )}
      <ContextMenu menu={menu.menu} onClose={menu.close} />
      {reportOpen && (
        <BugReportDialog
          context={reportContext(view, inRoom ? room.invite?.room : undefined)}
          onClose={() => setReportOpen(false)}
          onToast={showToast}
        />
      )}
      {confirmation && <ConfirmDialog state={confirmation} onClose={() => setConfirmation(null)} />}
      {overlay && <ConnectingOverlay onCancel={room.status === 'connecting' ? () => void room.leave() : undefined} />}
      {toast !== null && <div className="toast">{toast}</div>}
    </>
  );
}

/** What a bug report says about where it was written: the view, and the open room's code. */
export function reportContext(view: View, roomCode: string | undefined): string {
  return roomCode ? `${view} room ${roomCode}` : view;
}
