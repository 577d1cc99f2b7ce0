// What the tests use of the menus test page (browser/pages/menus/main.tsx).
export interface MenusPage {
  /** What the page's menu items, confirmations and selects did, in order. */
  log: string[];
  setZoom(zoom: number): void;
  confirm(danger: boolean): void;
}

declare global {
  interface Window {
    ui: MenusPage;
  }
}
