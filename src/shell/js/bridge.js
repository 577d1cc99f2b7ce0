// Injected at document creation into the app's own pages. The shell fills in the origin and the
// per-run key; a page of any other origin gets no bridge (the shell refuses it natively anyway).
(function () {
  'use strict';
  if (location.origin !== '%ORIGIN%') return;
  var KEY = '%KEY%';
  var module = { exports: {} };
  // %QWEBCHANNEL% (qwebchannel.js is placed here, kept local to this closure)
  var QWebChannelCtor = module.exports.QWebChannel || QWebChannel;

  var nextId = 1;
  var pending = new Map();
  var callbacks = new Map();
  var queue = [];
  var endpoint = null;

  function send(message) {
    var text = JSON.stringify(message);
    if (endpoint) endpoint.post(text);
    else queue.push(text);
  }

  function bytesToBase64(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(out);
  }

  function onDeliver(text) {
    var msg;
    try { msg = JSON.parse(text); } catch (e) { return; }
    if (typeof msg.callback === 'number') {
      var cb = callbacks.get(msg.callback);
      if (cb) {
        if (cb.once) callbacks.delete(msg.callback);
        try { cb.fn(msg.payload); } catch (e) { console.error('ipc callback', e); }
      }
      return;
    }
    var p = pending.get(msg.id);
    if (!p) return;
    pending.delete(msg.id);
    if (msg.ok) p.resolve(msg.value);
    else p.reject(msg.error);
  }

  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      var message = { id: id, key: KEY, cmd: String(cmd) };
      // Raw bytes travel base64 beside the options and are decoded once on the native side.
      if (args instanceof ArrayBuffer) args = new Uint8Array(args);
      if (args instanceof Uint8Array) {
        message.bytes = bytesToBase64(args);
        message.args = (options && options.headers) || {};
      } else {
        message.args = args === undefined ? {} : args;
      }
      send(message);
    });
  }

  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function listen(event, handler) {
    var handlerId = transformCallback(handler, false);
    return invoke('plugin:event|listen', { event: event, handler: handlerId }).then(function (eventId) {
      return function unlisten() {
        unregisterCallback(handlerId);
        return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
      };
    });
  }

  Object.defineProperty(window, '__PARLUNE_BRIDGE__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      listen: listen,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  function connect() {
    if (!window.qt || !window.qt.webChannelTransport) return setTimeout(connect, 0);
    new QWebChannelCtor(window.qt.webChannelTransport, function (channel) {
      endpoint = channel.objects.ipc;
      endpoint.deliver.connect(onDeliver);
      queue.splice(0).forEach(function (text) { endpoint.post(text); });
    });
  }
  connect();
})();
