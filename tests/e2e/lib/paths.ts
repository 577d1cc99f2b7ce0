import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

export const REPO = resolve(fileURLToPath(import.meta.url), '../../../..');
export const WEB_DIST = resolve(REPO, 'web/dist');
export const ARTIFACTS = resolve(REPO, 'test-artifacts');
export const SHELL_BINARY = resolve(REPO, 'build/parlune');
// The default web build talks to the devserver here.
export const DEV_PORT = 8787;
