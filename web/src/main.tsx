import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './ui/App';
import { loadSfxManifest } from './voice/soundEffects';
import './ui/styles.css';

// Effects then play from the webview's cache, without a round trip to the service.
void loadSfxManifest();

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><App /></StrictMode>);
