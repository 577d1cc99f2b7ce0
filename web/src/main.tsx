import { isDesktop } from './api/isDesktop';
import { startStorageCopy } from './desktop/storageCopy';

// The desktop program may be killed, or crash, before its engine has written local storage to
// disk: local storage is set back from its copy first, before any part of the interface reads it.
void (isDesktop ? startStorageCopy() : Promise.resolve()).then(() => import('./start'));
