/** Where the webview's own context menu stays: fields, editable text and the lines of the room chat. */
const OWN_MENU_PLACES = 'input, textarea, [contenteditable], .msg';
const RELOAD_KEYS = new Set(['F5', 'F3', 'F7']);
const CONTROL_KEYS = new Set(['r', 'p', 'u', 'j']);

/** Keys whose webview defaults (reload, find, print, view source, downloads) would break the app. */
export function isSuppressedKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): boolean {
  if (RELOAD_KEYS.has(event.key)) return true;
  return (event.ctrlKey || event.metaKey) && CONTROL_KEYS.has(event.key.toLowerCase());
}

export function keepsOwnMenu(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(OWN_MENU_PLACES) !== null;
}

/**
 * Cancels the defaults of the reload keys and of the webview's context menu outside text;
 * the events still reach every other listener. Returns the removal.
 */
export function guardDocument(doc: Document): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (isSuppressedKey(event)) event.preventDefault();
  };
  const onMenu = (event: MouseEvent) => {
    if (!keepsOwnMenu(event.target)) event.preventDefault();
  };
  doc.addEventListener('keydown', onKey);
  doc.addEventListener('contextmenu', onMenu);
  return () => {
    doc.removeEventListener('keydown', onKey);
    doc.removeEventListener('contextmenu', onMenu);
  };
}
