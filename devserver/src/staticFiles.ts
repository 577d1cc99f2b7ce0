import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.mp3': 'audio/mpeg',
  '.ogg': 'audio/ogg',
};

/** Resolves a URL path inside root, or null when it would leave it. */
export function resolveInside(root: string, urlPath: string): string | null {
  let decoded: string;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0] ?? '/');
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const full = normalize(join(root, decoded));
  return full === root || full.startsWith(root.endsWith(sep) ? root : root + sep) ? full : null;
}

export interface StaticOptions {
  /** Sent with every reply as Content-Security-Policy, as the maker's web server sends it. */
  policy?: string;
}

/** Serves a built single-page app: unknown paths get index.html so client routes work. */
export function createStaticServer(root: string, { policy }: StaticOptions = {}): Server {
  const rootDir = normalize(root);
  const always: Record<string, string> = policy ? { 'content-security-policy': policy } : {};
  return createServer(async (req, res) => {
    const path = resolveInside(rootDir, req.url ?? '/');
    if (!path) {
      res.writeHead(400, always).end();
      return;
    }
    let file = path;
    const info = await stat(file).catch(() => null);
    if (!info?.isFile()) file = join(rootDir, 'index.html');
    res.writeHead(200, { ...always, 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).on('error', () => res.destroy()).pipe(res);
  });
}
