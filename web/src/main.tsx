import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installPageErrorReporter } from './api/reporter';
import { applyBackground, applyTheme } from './ui/look/appearance';
import { startHeroRotation } from './ui/look/heroRotation';
import { AppShell } from './ui/shell/AppShell';
import { pageServices } from './ui/shell/services';
import { loadSfxManifest } from './voice/soundEffects';
import './ui/styles.css';

// Before anything is drawn, in this order: the stored theme and background (so neither flashes),
// the background picture, the error reporter, the sound manifest; then the shell.
applyTheme();
applyBackground();
startHeroRotation();
installPageErrorReporter();
// Effects then play from the webview's cache, without a round trip to the service.
void loadSfxManifest();

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><AppShell services={pageServices()} /></StrictMode>);
