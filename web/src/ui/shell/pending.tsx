// Stand-ins for the panels, dialogs and hooks that are built on their own: each holds the place
// and takes the inputs of the real one, and shows or does nothing of its own.
import type * as P from './panelProps';

export const WelcomeScreen = ({ t }: P.WelcomeScreenProps) => (
  <div className="welcome">
    <h1>{t.welcomeTitle}</h1>
    <p>{t.welcomeSub}</p>
  </div>
);
export const FriendsRail = (_: P.FriendsRailProps) => <aside className="friends" />;
export const HomeScreen = (_: P.HomeScreenProps) => <div className="home" />;
export const RoomView = (_: P.RoomViewProps) => <div className="room" />;
export const DirectMessageView = (_: P.DirectMessageViewProps) => <div className="dm" />;
export const SettingsDialog = (_: P.SettingsDialogProps) => null;
export const AccountDialog = (_: P.AccountDialogProps) => null;
export const BugReportDialog = (_: P.BugReportDialogProps) => null;
export const UpdateScreen = (_: { t: unknown; update: unknown; install: () => void }) => null;

/** Updates are checked on the desktop; one is due while no room is open. */
export function useUpdates(_: { enabled: boolean; inRoom: boolean }) {
  return { due: false, install: () => {} };
}

/** The stored start-with-the-system choice, applied on the desktop. */
export function useAutostart(_: { enabled: boolean }) {
  return null;
}

/** The links the program was started with, and those of later launches. */
export function useStartupLinks(_: { enabled: boolean; onLink: (invite: { room: string; secret: string }) => void }): void {}
