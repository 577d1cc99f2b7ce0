import { StrictMode } from 'react';

/**
 * The two ways a hook is mounted: once, as the built program does, and twice, as React's
 * development mode does to find effects without a clean-up. A hook test runs under both, so a
 * fault the second mount hides (the first run writing what the second one reads) still shows.
 */
export const MOUNTS = [
  ['mounted once as built', undefined],
  ['mounted twice in development', StrictMode],
] as const;
