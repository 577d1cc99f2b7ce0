import { ApiClient } from '../api/apiClient';
import { memoryStore } from '../api/testStores';
import { createKeyHolder } from './keyHolder';
import { createSessionStore } from './sessionStore';

/** 'hang': the request is never answered, whatever its signal says. */
export type Answer = [status: number, body?: unknown] | 'offline' | 'hang';
export type Route = (body: Record<string, unknown>) => Answer;

export interface Call {
  route: string;
  body: Record<string, unknown> | undefined;
  bearer: string | undefined;
}

/**
 * A service that answers "METHOD /path" from a table and records every call, with the
 * account's storage and session store around it.
 */
export function fakeAccountWorld(routes: Record<string, Route> = {}) {
  const calls: Call[] = [];
  const fetchFn = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const route = `${init.method ?? 'GET'} ${new URL(String(input)).pathname}`;
    const body = init.body === undefined ? undefined : (JSON.parse(String(init.body)) as Record<string, unknown>);
    const bearer = (init.headers as Record<string, string>).authorization?.replace(/^Bearer /, '');
    calls.push({ route, body, bearer });
    const answer = routes[route]?.(body ?? {}) ?? [404, { error: 'not_found' }];
    if (answer === 'offline') throw new TypeError('Failed to fetch');
    if (answer === 'hang') return new Promise<Response>(() => {});
    return new Response(answer[1] === undefined ? '' : JSON.stringify(answer[1]), { status: answer[0] });
  }) as typeof fetch;
  const local = memoryStore();
  const session = memoryStore();
  const sessions = createSessionStore({ local, session });
  const client = new ApiClient({ base: 'https://api.test', fetch: fetchFn, sessionToken: () => sessions.sessionToken(), sessionRejected: (token) => sessions.rejected(token) });
  return { calls, routes, local, session, client, sessions, keyHolder: createKeyHolder() };
}
