// This webview's fetch() cannot reach the app's own scheme; XHR can. Same-origin requests are
// answered through XHR; everything else goes to the real fetch.
(function () {
  'use strict';
  if (location.origin !== '%ORIGIN%') return;
  var realFetch = window.fetch.bind(window);

  function parseHeaders(raw) {
    var headers = new Headers();
    raw.trim().split(/[\r\n]+/).forEach(function (line) {
      var i = line.indexOf(':');
      if (i > 0) headers.append(line.slice(0, i).trim(), line.slice(i + 1).trim());
    });
    return headers;
  }

  window.fetch = function (input, init) {
    var request;
    try { request = new Request(input, init); } catch (e) { return Promise.reject(e); }
    if (new URL(request.url).origin !== location.origin) return realFetch(input, init);
    return request.arrayBuffer().then(function (body) {
      return new Promise(function (resolve, reject) {
        var xhr = new XMLHttpRequest();
        xhr.open(request.method, request.url, true);
        xhr.responseType = 'arraybuffer';
        request.headers.forEach(function (value, name) { xhr.setRequestHeader(name, value); });
        xhr.onload = function () {
          // Status 0 is what a successful custom-scheme reply reports here.
          var status = xhr.status || 200;
          resolve(new Response(xhr.response, { status: status, headers: parseHeaders(xhr.getAllResponseHeaders()) }));
        };
        xhr.onerror = function () { reject(new TypeError('Failed to fetch')); };
        xhr.onabort = function () { reject(new DOMException('The operation was aborted.', 'AbortError')); };
        if (request.signal) request.signal.addEventListener('abort', function () { xhr.abort(); });
        xhr.send(body.byteLength ? body : null);
      });
    });
  };
})();
