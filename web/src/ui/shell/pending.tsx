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
