import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import { joinErrorKey } from './joinError';

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

describe('join failures as text keys', () => {
  it.each([
    [new ApiError('not_found', 404), 'errNotFound'],
    [new ApiError('full', 403), 'errFull'],
    [new ApiError('banned', 403), 'errBanned'],
    [new ApiError('bad_secret', 403), 'errBadSecret'],
    [new ApiError('bad_invite', 0), 'errCodeFull'],
    [new ApiError('network', 0), 'errNetwork'],
    [new ApiError('server_error', 500), 'errNetwork'],
    // An ApiError never counts as a microphone failure, whatever its code says.
    [new ApiError('device_permission', 403), 'errNetwork'],
    [named('NotAllowedError', 'Permission denied'), 'errMic'],
    [named('Error', 'requested DEVICE not found'), 'errMic'],
    [named('OverconstrainedError', 'no PERMISSION'), 'errMic'],
    [named('TypeError', 'failed to fetch'), 'errNetwork'],
    ['a permission text that is no error', 'errNetwork'],
    [undefined, 'errNetwork'],
  ])('%s gives %s', (failure, key) => {
    expect(joinErrorKey(failure)).toBe(key);
  });
});
