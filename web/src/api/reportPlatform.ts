/** "desktop Win32 en-US": where a report or a bug report was written. */
export function reportPlatform(isDesktop: boolean, webview: Pick<Navigator, 'platform' | 'language'>): string {
  return `${isDesktop ? 'desktop' : 'web'} ${webview.platform} ${webview.language}`;
}
