const encoder = new TextEncoder();

// Fixed forever: the service compares stored proofs, so changing it orphans every room.
const PROOF_LABEL = 'parlune-proof-v1:';

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The digest by which the service recognises a holder of the secret without learning it. */
export async function roomProof(secret: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', encoder.encode(PROOF_LABEL + secret));
  return hex(new Uint8Array(digest));
}
