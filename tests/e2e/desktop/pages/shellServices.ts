// The web interface's own shell-service bindings, bundled for the desktop tests.
export { shellBridge } from '../../../../web/src/desktop/bridge';
export * as fs from '../../../../web/src/desktop/fs';
export * as path from '../../../../web/src/desktop/path';
export * as opener from '../../../../web/src/desktop/opener';
