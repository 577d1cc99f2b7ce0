/** Every failed service call raises this; its message is its code. */
export class ApiError extends Error {
  override name = 'ApiError';
  constructor(
    readonly code: string,
    readonly status: number,
    readonly data?: Record<string, unknown>,
  ) {
    super(code);
  }
}
