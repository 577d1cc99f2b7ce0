import { createKeyHolder } from '../account/keyHolder';
import type { User } from '../account/sessionRecord';
import { ApiClient } from '../api/apiClient';
import { createFriendsService } from './friendsService';
import { sealForUser, type StoreKeys } from './keyPair';

export interface Sent {
  route: string;
  body: Record<string, unknown> | undefined;
  bearer: string | undefined;
}

type Reply = [status: number, body?: unknown];

/**
 * A friends service over a service that answers from `routes` (unknown routes: 404), holds a
 * request whenever `hold` says so until the test releases it, and records every call.
 */
export function fakeFriendsWorld(routes: Record<string, (body: Record<string, unknown> | undefined) => Reply> = {}) {
  const sent: Sent[] = [];
  const held: { route: string; release: (reply?: Reply | 'offline') => void }[] = [];
  const world = {
    sent,
    held,
    routes,
    token: 't1' as string | null,
    /** The user of the stored session while there is a token. */
    sessionUser: 'u1',
    hold: (_route: string) => false,
    ensured: [] as User[],
    ensureKeyPair: async (user: User, _storeKeys: StoreKeys) => {
      world.ensured.push(user);
      return true;
    },
    keyHolder: createKeyHolder(),
    /** What each sealed envelope opens to on this account; the others do not open. */
    opens: {} as Record<string, string>,
    routesSent: () => sent.map((s) => s.route),
  };
  const answer = (route: string, body: Record<string, unknown> | undefined, reply?: Reply | 'offline') => {
    if (reply === 'offline') throw new TypeError('Failed to fetch');
    const [status, json] = reply ?? routes[route]?.(body) ?? [404, { error: 'not_found' }];
    return new Response(json === undefined ? '' : JSON.stringify(json), { status });
  };
  const fetchFn = (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const route = `${init.method ?? 'GET'} ${url.pathname}${url.search}`;
    const body = init.body === undefined ? undefined : (JSON.parse(String(init.body)) as Record<string, unknown>);
    sent.push({ route, body, bearer: (init.headers as Record<string, string>).authorization?.replace(/^Bearer /, '') });
    if (!world.hold(route)) return answer(route, body);
    return new Promise<Response>((resolve, reject) =>
      held.push({
        route,
        release: (reply) => {
          try {
            resolve(answer(route, body, reply));
          } catch (e) {
            reject(e);
          }
        },
      }),
    );
  }) as typeof fetch;
  const client = new ApiClient({
    base: 'https://api.test',
    fetch: fetchFn,
    sessionToken: () => world.token,
    sessionUser: () => (world.token === null ? null : world.sessionUser),
  });
  const service = createFriendsService({
    client,
    keyHolder: world.keyHolder,
    ensureKeyPair: (user, storeKeys) => world.ensureKeyPair(user, storeKeys),
    sealForUser,
    openForUser: async (envelope) => world.opens[envelope] ?? null,
  });
  return Object.assign(world, { client, service });
}

export const noStoreKeys: StoreKeys = async () => undefined;
