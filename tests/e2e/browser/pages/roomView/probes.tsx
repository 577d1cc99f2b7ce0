// The probes of the room screen's test page: each panel it replaces keeps the inputs it was last
// drawn with in window.panels, so the tests can call the shell's own handlers.
const panels: Record<string, unknown> = {};
(window as unknown as { panels: typeof panels }).panels = panels;

/** A panel that records its inputs and draws `draw` with them (nothing without it). */
export const probe = <P,>(name: string, draw?: (props: P) => unknown) => (props: P) => {
  panels[name] = props;
  return draw ? draw(props) : null;
};
