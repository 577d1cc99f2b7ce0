import { gzipSync } from 'node:zlib';
import { JoinRequest, WrappedJoinRequest, WrappedJoinRequest_Compression } from '@livekit/protocol';
import { describe, expect, it } from 'vitest';
import { decodeJoinRequest, decodeSignalRequest } from './wire.ts';

const wrap = (bytes: Uint8Array, compression: WrappedJoinRequest_Compression) =>
  Buffer.from(new WrappedJoinRequest({ compression, joinRequest: bytes }).toBinary()).toString('base64url');

describe('decodeJoinRequest', () => {
  const join = new JoinRequest({ metadata: 'm', connectionSettings: { autoSubscribe: false } });

  it.each([
    ['plain', wrap(join.toBinary(), WrappedJoinRequest_Compression.NONE)],
    ['gzip', wrap(gzipSync(join.toBinary()), WrappedJoinRequest_Compression.GZIP)],
  ])('reads a %s join request', (_what, param) => {
    const r = decodeJoinRequest(param);
    expect(r.ok && [r.value.metadata, r.value.connectionSettings?.autoSubscribe]).toEqual(['m', false]);
  });

  it.each([
    ['nothing', null],
    ['no protobuf', Buffer.from([0xff, 0xff, 0xff]).toString('base64url')],
    ['gzip that is not', wrap(new Uint8Array([1, 2, 3]), WrappedJoinRequest_Compression.GZIP)],
    ['gzip that inflates past the limit', wrap(gzipSync(Buffer.alloc(1024 * 1024)), WrappedJoinRequest_Compression.GZIP)],
  ])('refuses %s', (_what, param) => {
    expect(decodeJoinRequest(param).ok).toBe(false);
  });
});

describe('decodeSignalRequest', () => {
  it('refuses bytes that do not parse', () => {
    expect(decodeSignalRequest(new Uint8Array([0xff, 0xff, 0xff, 0xff])).ok).toBe(false);
  });
});
