// The real application shell with the page's real services; its panels are the probes of
// probePanels.ts, which hand the shell's inputs to the tests through window.panels.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { installPageErrorReporter } from '../../../../../web/src/page/reporter';
import { AppShell } from '../../../../../web/src/ui/app/AppShell';
import { pageServices } from '../../../../../web/src/page/shellServices';

installPageErrorReporter();
createRoot(document.getElementById('root')!).render(createElement(AppShell, { services: pageServices() }));
