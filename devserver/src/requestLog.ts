export interface LoggedRequest {
  method: string;
  path: string;
  query: string;
  headers: Record<string, string>;
  body: string;
  at: number;
}

// The fields in which passwords arrive; a stand-in service keeps them no more than the real one does.
const PASSWORD_FIELDS = new Set(['password', 'current']);
const REDACTED = '(redacted)';

/** The body with every password field's value replaced; anything that is not a JSON object stays as it came. */
export function withoutPasswords(body: string): string {
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return body;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return body;
  const fields = Object.entries(value);
  if (!fields.some(([k]) => PASSWORD_FIELDS.has(k))) return body;
  return JSON.stringify(Object.fromEntries(fields.map(([k, v]) => [k, PASSWORD_FIELDS.has(k) ? REDACTED : v])));
}

/** Everything the service received (passwords excepted), so a test can prove what did and did not reach it. */
export class RequestLog {
  private entries: LoggedRequest[] = [];
  constructor(private readonly limit = 10_000) {}

  add(entry: LoggedRequest): void {
    this.entries.push({ ...entry, body: withoutPasswords(entry.body) });
    if (this.entries.length > this.limit) this.entries.splice(0, this.entries.length - this.limit);
  }

  all(): readonly LoggedRequest[] {
    return this.entries;
  }

  clear(): void {
    this.entries = [];
  }
}
