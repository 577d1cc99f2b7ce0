/// <reference types="node" />
import { createCipheriv, createDecipheriv, createHash, pbkdf2Sync } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { deriveChatKey } from './chatKey';
import { roomProof } from './roomProof';
import { openBytes, sealBytes } from './seal';

// Computed here with Node's own crypto, apart from the Web Crypto code under test.
const SECRET = 'GHJKLMNP';
const nodeProof = (secret: string) => createHash('sha256').update(`parlune-proof-v1:${secret}`, 'utf8').digest('hex');
const nodeChatKey = (secret: string) => pbkdf2Sync(secret, 'ferngold-mist-lore-q7', 120_000, 32, 'sha256');

describe('roomProof', () => {
  it('is the SHA-256 of the label and the secret in lower-case hex', async () => {
    const proof = await roomProof(SECRET);
    expect(proof).toMatch(/^[0-9a-f]{64}$/);
    expect(proof).toBe(nodeProof(SECRET));
    expect(await roomProof('Şğü-🙂')).toBe(nodeProof('Şğü-🙂'));
    expect(await roomProof('GHJKLMNQ')).not.toBe(proof);
  });
});

describe('deriveChatKey', () => {
  it('is a non-extractable AES-GCM key for encrypting and decrypting', async () => {
    const key = await deriveChatKey(SECRET);
    expect(key.extractable).toBe(false);
    expect(key.algorithm).toMatchObject({ name: 'AES-GCM', length: 256 });
    expect([...key.usages].sort()).toEqual(['decrypt', 'encrypt']);
    await expect(crypto.subtle.exportKey('raw', key)).rejects.toThrow();
  });

  it('equals PBKDF2-SHA-256 with 120,000 iterations, both ways', async () => {
    const key = await deriveChatKey(SECRET);
    const raw = nodeChatKey(SECRET);

    // Node seals, we open.
    const iv = Buffer.alloc(12, 7);
    const cipher = createCipheriv('aes-256-gcm', raw, iv);
    const body = Buffer.concat([cipher.update('from node', 'utf8'), cipher.final(), cipher.getAuthTag()]);
    const opened = await openBytes(key, new Uint8Array(Buffer.concat([iv, body])));
    expect(new TextDecoder().decode(opened)).toBe('from node');

    // We seal, Node opens.
    const sealed = Buffer.from(await sealBytes(key, new TextEncoder().encode('from the webview')));
    const decipher = createDecipheriv('aes-256-gcm', raw, sealed.subarray(0, 12));
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    const plain = Buffer.concat([decipher.update(sealed.subarray(12, sealed.length - 16)), decipher.final()]);
    expect(plain.toString('utf8')).toBe('from the webview');
  });
});
