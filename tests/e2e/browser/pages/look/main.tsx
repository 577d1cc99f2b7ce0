// The style gallery: every style class of the interface with sample content, for the look's tests
// and screenshots, in Chromium and in the desktop window. `?view=` picks the screen; the theme and
// tints come from storage, as in the interface.
import { createRoot } from 'react-dom/client';
import { applyBackground, applyTheme } from '../../../../../web/src/ui/look/appearance';
import { startHeroRotation } from '../../../../../web/src/ui/look/heroRotation';
import { HERO_PICTURES, LOGO_PICTURE, MASCOT_PICTURE } from '../../../../../web/src/ui/look/pictures';
import '../../../../../web/src/ui/look/look.css';
import { Gallery, VIEWS, type View } from './Gallery';

// Fonts load once text needs them, after this runs: a refused font shows up here.
const violations: string[] = [];
document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));

applyTheme();
applyBackground();
startHeroRotation();

const asked = new URLSearchParams(location.search).get('view');
const view: View = VIEWS.includes(asked as View) ? (asked as View) : 'room';
createRoot(document.getElementById('root')!).render(<Gallery view={view} />);

declare global {
  interface Window {
    look: { view: View; violations: string[]; pictures: string[] };
  }
}
window.look = { view, violations, pictures: [...HERO_PICTURES, LOGO_PICTURE, MASCOT_PICTURE] };
