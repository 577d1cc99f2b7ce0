// Takes the place of the shell's stand-in panels in the test page: each probe keeps the inputs it
// was last drawn with in window.panels and draws nothing.

const panels: Record<string, unknown> = {};
(window as unknown as { panels: typeof panels }).panels = panels;

export const probe = (name: string) => (props: unknown) => {
  panels[name] = props;
  return null;
};

export const TopBar = probe('TopBar');
export const Sidebar = probe('Sidebar');
