// Takes the place of the frame panels in the test page: the top bar and the sidebar are probes,
// the title bar is the real one.
export { TitleBar } from '../../../../../web/src/ui/frame';
export { Sidebar, TopBar } from './probePanels';
