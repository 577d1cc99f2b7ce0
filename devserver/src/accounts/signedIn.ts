import { badRequest, fail, jsonObject, type Handler, type Reply, type Request, type Routes } from '../http.ts';
import type { Account, AccountStore } from './accountStore.ts';

export interface Caller {
  account: Account;
  token: string;
  /** The JSON object body; {} for a GET. */
  body: Record<string, unknown>;
  req: Request;
}

const bearerOf = (req: Request): string | undefined => req.headers.authorization?.match(/^Bearer (\S+)$/)?.[1];

/** A call that needs the session token as bearer and, unless it is a GET, a JSON object body. */
export function asSignedIn(store: AccountStore, handler: SignedInHandler): Handler {
  return (req) => {
    const token = bearerOf(req);
    const account = store.bySession(token);
    if (!account || !token) return fail(401, 'unauthorized');
    const body = req.method === 'GET' ? {} : jsonObject(req);
    return body ? handler({ account, token, body, req }) : badRequest();
  };
}

export type SignedInHandler = (caller: Caller) => Reply | Promise<Reply>;

/** Adds routes that each need a signed-in caller, as `asSignedIn` checks. */
export function signedInRoutes(routes: Routes, store: AccountStore): (route: string, handler: SignedInHandler) => void {
  return (route, handler) => void routes.set(route, asSignedIn(store, handler));
}
