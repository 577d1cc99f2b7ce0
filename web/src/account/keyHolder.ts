/** The own private key as JWK text, in memory only: it never touches storage unsealed. */
export function createKeyHolder() {
  let jwk: string | null = null;
  return {
    get: (): string | null => jwk,
    set(value: string | null): void {
      jwk = value;
    },
    clear(): void {
      jwk = null;
    },
  };
}

export type KeyHolder = ReturnType<typeof createKeyHolder>;
