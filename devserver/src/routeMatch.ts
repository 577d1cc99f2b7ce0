import type { Handler, Routes } from './http.ts';

export interface RouteMatch {
  handler: Handler;
  params: Record<string, string>;
}

function matchPattern(pattern: string, path: string): Record<string, string> | null {
  const want = pattern.split('/');
  const have = path.split('/');
  if (want.length !== have.length) return null;
  const params: Record<string, string> = {};
  for (const [i, part] of want.entries()) {
    const seg = have[i]!;
    if (part.startsWith(':')) {
      if (!seg) return null;
      params[part.slice(1)] = seg;
    } else if (part !== seg) {
      return null;
    }
  }
  return params;
}

/** An exact "METHOD /path" key first, else the first key whose ":name" segments match. */
export function matchRoute(routes: Routes, method: string, path: string): RouteMatch | null {
  const exact = routes.get(`${method} ${path}`);
  if (exact) return { handler: exact, params: {} };
  for (const [key, handler] of routes) {
    const [m, pattern] = key.split(' ', 2);
    if (m !== method || !pattern?.includes('/:')) continue;
    const params = matchPattern(pattern, path);
    if (params) return { handler, params };
  }
  return null;
}
