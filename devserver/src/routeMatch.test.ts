import { describe, expect, it } from 'vitest';
import { matchRoute } from './routeMatch.ts';
import type { Handler, Routes } from './http.ts';

const h = (name: string): Handler => () => ({ status: 200, json: name });
const routes: Routes = new Map([
  ['GET /api/rooms/:room', h('info')],
  ['POST /api/rooms/:room/sfx/delete', h('delete')],
  ['GET /api/rooms/:room/sfx/:clip', h('clip')],
  ['POST /api/rooms', h('create')],
]);

describe('matchRoute', () => {
  it.each([
    ['GET', '/api/rooms/ABC123', 'info', { room: 'ABC123' }],
    ['POST', '/api/rooms', 'create', {}],
    ['POST', '/api/rooms/ABC123/sfx/delete', 'delete', { room: 'ABC123' }],
    ['GET', '/api/rooms/ABC123/sfx/k1', 'clip', { room: 'ABC123', clip: 'k1' }],
  ])('%s %s', (method, path, name, params) => {
    const m = matchRoute(routes, method, path);
    expect(m && [(m.handler({} as never) as { json: string }).json, m.params]).toEqual([name, params]);
  });

  it.each([
    ['POST', '/api/rooms/ABC123'],
    ['GET', '/api/rooms/'],
    ['GET', '/api/rooms/ABC123/extra'],
    ['GET', '/api/rooms//sfx/k1'],
  ])('%s %s has no route', (method, path) => {
    expect(matchRoute(routes, method, path)).toBeNull();
  });
});
