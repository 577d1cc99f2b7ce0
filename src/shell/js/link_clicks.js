// Injected into the app's own pages: a link meant for a new window (target "_blank", or clicked
// with Ctrl or Shift) to a web, mail or telephone address opens in the system's handler, never
// in the webview. Only the page knows the button, the modifiers and whether its own handlers
// took the click, so this is decided here; the shell refuses any other way out natively.
(function () {
  'use strict';
  if (location.origin !== '%ORIGIN%') return;
  var SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];

  function nearestLink(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if ((el instanceof HTMLAnchorElement || el instanceof HTMLAreaElement) && el.hasAttribute('href')) return el;
    }
    return null;
  }

  // On the window, bubbling: the handlers the page sets on its elements and document (React's
  // among them) have run, so a click the page handled (defaultPrevented) is left to it.
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = nearestLink(event);
    if (!link) return;
    var url;
    try { url = new URL(link.href); } catch (e) { return; }
    if (SCHEMES.indexOf(url.protocol) < 0) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    window.__PARLUNE_BRIDGE__.invoke('plugin:opener|open_url', { url: url.href }).catch(function (e) {
      console.error('opening a link failed', e);
    });
  });
})();
