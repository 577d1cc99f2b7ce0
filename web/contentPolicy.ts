/**
 * The content policy of the interface's page, as the desktop window puts it into the page:
 * the same directives and sources, in the same order, for the same service origins. The browser
 * build carries it as a meta element and the development web server also sends it as a header.
 */

/** The socket form of a service origin: https to wss, the development service's http to ws. */
export function socketOrigin(origin: string): string {
  if (origin.startsWith('https://')) return `wss://${origin.slice(8)}`;
  if (origin.startsWith('http://')) return `ws://${origin.slice(7)}`;
  return origin;
}

/** The policy text for the service origins given (the first is the service; empty ones are left out). */
export function contentPolicy(origins: readonly string[]): string {
  const hosts = origins.filter((o) => o !== '');
  const directives: Record<string, string[]> = {
    'base-uri': ["'self'"],
    'connect-src': ["'self'", ...hosts.flatMap((h) => [h, socketOrigin(h)])],
    'default-src': ["'self'"],
    'font-src': ["'self'"],
    'form-action': ["'self'"],
    'frame-src': ["'none'"],
    'img-src': ["'self'", 'blob:', 'data:', ...hosts],
    'media-src': ["'self'", 'blob:', ...hosts],
    'object-src': ["'none'"],
    'script-src': ["'self'", "'wasm-unsafe-eval'"],
    'style-src': ["'self'", "'unsafe-inline'"],
    'worker-src': ["'self'"],
  };
  return Object.keys(directives)
    .sort()
    .map((name) => [name, ...directives[name]!].join(' '))
    .join('; ');
}

const escapeAttribute = (text: string) => text.replaceAll('&', '&amp;').replaceAll('"', '&quot;');

/** The page with the policy as its first meta element after the charset (else at the start of the head). */
export function withPolicyMeta(html: string, policy: string): string {
  const meta = `<meta http-equiv="Content-Security-Policy" content="${escapeAttribute(policy)}">`;
  const after = (opening: RegExp) => {
    const found = opening.exec(html);
    if (!found) return -1;
    const close = html.indexOf('>', found.index);
    return close < 0 ? -1 : close + 1;
  };
  let at = after(/<meta charset/i);
  if (at < 0) at = after(/<head/i);
  if (at < 0) at = 0;
  return html.slice(0, at) + meta + html.slice(at);
}
