/**
 * Which built assets must stay files of their own rather than be inlined as data: URLs: the shell
 * serves each asset by its path, and the window's content policy admits no data: scripts or fonts.
 */
export const keepAsFile = (file: string): false | undefined => (/\.(js|wasm|woff2?)$/.test(file) ? false : undefined);
