import './ui/styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installPageErrorReporter, reporter } from './page/reporter';
import { browserStorage } from './api/storage';
import { readLang, textsFor } from './i18n';
import { TitleBar } from './ui/frame/TitleBar';
import { applyBackground, applyTheme } from './ui/look/appearance';
import { startHeroRotation } from './ui/look/heroRotation';
import { AppShell } from './ui/app/AppShell';
import { TextContext } from './ui/common/textContext';
import { ScreenBoundary } from './ui/app/ScreenBoundary';
import { pageServices } from './page/shellServices';
import { loadSfxManifest } from './voice/soundEffects';

// Before anything is drawn, in this order: the stored theme and background (so neither flashes),
// the background picture, the error reporter, the sound manifest; then the shell.
applyTheme();
applyBackground();
startHeroRotation();
installPageErrorReporter();
// Effects then play from the webview's cache, without a round trip to the service.
void loadSfxManifest();

const root = document.getElementById('root');
// The last resort for a fault outside every screen: the window keeps its title bar and a way back,
// in the stored language (the shell gives its own table, which follows a change of language).
const t = textsFor(readLang(browserStorage('localStorage'), navigator.language));
const top = <TitleBar close={t.close} minimize={t.winMinimize} maximize={t.winMaximize} />;
if (root) {
  createRoot(root).render(
    <StrictMode>
      <TextContext value={t}>
        <ScreenBoundary report={reporter.report} context="app" onHome={() => window.location.reload()} top={top}>
          <AppShell services={pageServices()} />
        </ScreenBoundary>
      </TextContext>
    </StrictMode>,
  );
}
