// Injected into the app's own pages: navigator.clipboard.writeText goes through the shell, which
// puts the text on the system clipboard. The engine's own script access to the clipboard stays
// off, because it would hold for every frame of the page, whatever its origin.
(function () {
  'use strict';
  if (location.origin !== '%ORIGIN%' || !navigator.clipboard) return;
  Object.defineProperty(navigator.clipboard, 'writeText', {
    configurable: true,
    writable: true,
    value: function writeText(text) {
      return window.__PARLUNE_BRIDGE__.invoke('write_clipboard_text', { text: String(text) }).then(
        function () {},
        function (error) { throw new DOMException(String(error), 'NotAllowedError'); });
    },
  });
})();
