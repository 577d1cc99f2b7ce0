import { ApiError } from '../../../../web/src/api/apiError';

/** null when `run` succeeds; else the service error's code and status, as they cross to the test. */
export async function failureOf(run: () => Promise<unknown>) {
  try {
    await run();
    return null;
  } catch (e) {
    return e instanceof ApiError ? { code: e.code, status: e.status } : { thrown: String(e) };
  }
}
