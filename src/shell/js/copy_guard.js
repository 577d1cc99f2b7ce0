// Injected into every frame of the window: a script's own "copy" and "cut" commands do nothing,
// so that script reaches the system clipboard only through the shell's write_clipboard_text and
// its checks. The engine lets them through on any recent click, whether the window is shown or
// not and however long the text. A person's own copy (keys, menu) is no script command.
(function () {
  'use strict';
  var engineCommand = Document.prototype.execCommand;
  var refused = { copy: true, cut: true };
  Object.defineProperty(Document.prototype, 'execCommand', {
    configurable: false,
    writable: false,
    value: function execCommand(command) {
      if (refused[String(command).toLowerCase()] === true) return false;
      return engineCommand.apply(this, arguments);
    },
  });
})();
