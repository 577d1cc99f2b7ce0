import { gunzipSync } from 'node:zlib';
import {
  JoinRequest,
  SignalRequest,
  SignalResponse,
  WrappedJoinRequest,
  WrappedJoinRequest_Compression,
} from '@livekit/protocol';
import { fail, ok, type Result } from './result.ts';

/** One server-to-client message, as the oneof of SignalResponse. */
export type ResponseMessage = Exclude<SignalResponse['message'], { case: undefined }>;
export type RequestMessage = Exclude<SignalRequest['message'], { case: undefined }>;

// A join request carries the first offer; a few KiB normally, far below this.
const MAX_JOIN_REQUEST_BYTES = 256 * 1024;

/** The `join_request` URL parameter: base64url of a WrappedJoinRequest, possibly gzip-compressed. */
export function decodeJoinRequest(param: string | null): Result<JoinRequest> {
  if (!param) return fail('missing join_request');
  if (param.length > MAX_JOIN_REQUEST_BYTES * 2) return fail('join_request too large');
  try {
    const wrapped = WrappedJoinRequest.fromBinary(Buffer.from(param, 'base64url'));
    const bytes =
      wrapped.compression === WrappedJoinRequest_Compression.GZIP
        ? gunzipSync(wrapped.joinRequest, { maxOutputLength: MAX_JOIN_REQUEST_BYTES })
        : wrapped.joinRequest;
    return ok(JoinRequest.fromBinary(bytes));
  } catch (e) {
    return fail(`bad join_request: ${e instanceof Error ? e.message : String(e)}`);
  }
}

/** A binary WebSocket frame from the client; anything that does not parse is an error. */
export function decodeSignalRequest(data: Uint8Array): Result<SignalRequest> {
  try {
    return ok(SignalRequest.fromBinary(data));
  } catch (e) {
    return fail(`bad signal request: ${e instanceof Error ? e.message : String(e)}`);
  }
}

export function encodeResponse(message: ResponseMessage): Uint8Array {
  return new SignalResponse({ message }).toBinary();
}
