import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

export const REPO = resolve(fileURLToPath(import.meta.url), '../../../..');
export const WEB_DIST = resolve(REPO, 'web/dist');
export const ARTIFACTS = resolve(REPO, 'test-artifacts');
export const SHELL_BINARY = resolve(REPO, 'build/parlune');
// The web build talks to the devserver on this port (scripts/build compiles the same value in).
export const DEV_PORT = Number(process.env.PARLUNE_DEV_PORT ?? 8787);
