// Takes the place of the shell's stand-in panels in the room screen's test page: the welcome and
// home screens, the top bar and the settings dialog hand the shell's inputs to the tests through window.panels
// and draw what their stand-ins draw; every other stand-in stays as it is.
import * as real from '../../../../../web/src/ui/shell/pending';

const panels: Record<string, unknown> = {};
(window as unknown as { panels: typeof panels }).panels = panels;

const probe = <P>(name: string, draw: (props: P) => unknown) => (props: P) => {
  panels[name] = props;
  return draw(props);
};

export * from '../../../../../web/src/ui/shell/pending';
export const WelcomeScreen = probe('WelcomeScreen', real.WelcomeScreen);
export const HomeScreen = probe('HomeScreen', real.HomeScreen);
export const TopBar = probe('TopBar', real.TopBar);
export const SettingsDialog = probe('SettingsDialog', real.SettingsDialog);
