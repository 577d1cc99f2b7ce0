import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './ui/App';
import { loadSfxManifest } from './voice/soundEffects';
import { applyBackground, applyTheme } from './ui/look/appearance';
import { startHeroRotation } from './ui/look/heroRotation';
import './ui/styles.css';

// Effects then play from the webview's cache, without a round trip to the service.
void loadSfxManifest();

// Before the first render, so a stored theme and tint show without a flash.
applyTheme();
applyBackground();
startHeroRotation();

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><App /></StrictMode>);
