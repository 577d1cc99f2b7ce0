import { TextContext } from '../common/textContext';
import { TitleBar } from '../frame';
import { WelcomeScreen } from '../welcome/WelcomeScreen';
import { ScreenBoundary } from './ScreenBoundary';
import type { ShellServices } from './services';
import { ShellOverlays } from './ShellOverlays';
import './app.css';
import { useShell } from './useShell';
import { Workspace } from './Workspace';

/** The whole interface: the welcome screen or the workspace, and what lies over them. */
export function AppShell({ services }: { services: ShellServices }) {
  const shell = useShell(services);
  const { s, t, lang, setLang, account, setGuest, openAccount, greet, welcome, screen } = shell;
  return (
    <TextContext value={t}>
      {s.isDesktop && <TitleBar close={t.close} minimize={t.winMinimize} maximize={t.winMaximize} />}
      <div className={welcome ? 'shell welcome-shell' : 'shell'} data-view={welcome ? 'welcome' : screen}>
        {welcome ? (
          <ScreenBoundary report={s.report} context="screen welcome">
            <WelcomeScreen
              lang={lang}
              setLang={setLang}
              account={account}
              onGuest={() => setGuest(true)}
              onAccount={openAccount}
              onSignedIn={greet}
            />
          </ScreenBoundary>
        ) : (
          <Workspace shell={shell} />
        )}
        <ShellOverlays shell={shell} />
      </div>
    </TextContext>
  );
}
