import { SITE_ORIGIN } from '../config';
import { parseInviteCode, type Invite } from './inviteCode';

/** The web-site join page with the code in its fragment, which never reaches a server. */
export function inviteLink(printedCode: string, siteOrigin: string = SITE_ORIGIN): string {
  return `${siteOrigin}/join/#${printedCode.replace(/-/g, '')}`;
}

function parseAbsoluteUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

// Chromium before version 130 (the desktop webview is 102) leaves the host of a link of a
// non-special scheme in its path, "//host/rest": taken apart here as newer engines do.
function hostAndPath(url: URL): { host: string; path: string } {
  const { hostname, pathname } = url;
  if (hostname !== '' || !pathname.startsWith('//')) return { host: hostname, path: pathname };
  const rest = pathname.slice(2);
  const slash = rest.indexOf('/');
  return slash < 0 ? { host: rest, path: '' } : { host: rest.slice(0, slash), path: rest.slice(slash) };
}

// Where a link may carry the code: the join page's fragment, a `code` parameter, or the
// path or host of a link with one of the program's schemes.
function candidates(url: URL): string[] {
  const { host, path } = hostAndPath(url);
  return [url.hash.slice(1), url.searchParams.get('code') ?? '', path.replace(/^\/+/, ''), host];
}

function inviteFromUrl(url: URL): Invite | null {
  try {
    for (const candidate of candidates(url)) {
      if (!candidate) continue;
      const invite = parseInviteCode(decodeURIComponent(candidate));
      if (invite) return invite;
    }
  } catch {
    // A malformed percent escape: the rest of the link is not trusted either.
  }
  return null;
}

/** Reads one link handed over by the shell; any scheme, or a plain printed code. */
export function parseInviteLink(text: string): Invite | null {
  if (typeof text !== 'string') return null;
  const url = parseAbsoluteUrl(text);
  return (url && inviteFromUrl(url)) ?? parseInviteCode(text);
}

/** The invite of the first link in the list that yields one; entries that are not text are skipped. */
export function firstInviteLink(links: readonly unknown[]): Invite | null {
  for (const link of links) {
    const invite = typeof link === 'string' ? parseInviteLink(link) : null;
    if (invite) return invite;
  }
  return null;
}
