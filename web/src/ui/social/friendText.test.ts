import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { Friend } from '../../social/friendLists';
import { friendErrorKey, initials, sortFriends, statusLine } from './friendText';

const en = textsFor('en');
const friend = (displayName: string, online: boolean, room?: Friend['room']): Friend => ({ id: displayName, fid: `f-${displayName}`, displayName, online, ...(room ? { room } : {}) });

describe('what the rail says of a person', () => {
  it.each([
    ['  ada lovelace ', 'AD'],
    ['ö', 'Ö'],
    ['👩‍🚀x', '👩\u200D'],
    ['😀😁😂', '😀😁'],
    ['   ', ''],
  ])('initials of %j', (name, expected) => expect(initials(name)).toBe(expected));

  it.each([
    [friend('a', true, { code: 'QZ7K2M', title: 'Evening' }), 'In Evening'],
    [friend('a', false, { code: 'QZ7K2M', title: '' }), 'In QZ7K2M'],
    [friend('a', true), 'Online'],
    [friend('a', false), 'Offline'],
  ])('status line %#', (f, expected) => expect(statusLine(en, f)).toBe(expected));

  it.each([
    [new ApiError('not_found', 404), 'errUserNotFound'],
    [new ApiError('bad_target', 400), 'errUserNotFound'],
    [new ApiError('self', 400), 'errFriendSelf'],
    [new ApiError('already_friends', 409), 'errAlreadyFriends'],
    [new ApiError('already_requested', 409), 'errAlreadyRequested'],
    [new ApiError('blocked', 403), 'errFriendBlocked'],
    [new ApiError('network', 0), 'errNetwork'],
    [new ApiError('server_error', 500), 'errNetwork'],
    [new ApiError('toString', 400), 'errNetwork'],
    [new TypeError('Failed to fetch'), 'errNetwork'],
    [{ code: 'self' }, 'errNetwork'],
  ])('error text of %o', (error, key) => expect(friendErrorKey(error)).toBe(key));

  it('lists online friends first, each group by name in collation order', () => {
    const list = [friend('Zoë', false), friend('Ben', true), friend('adam', true), friend('Ådne', false), friend('zack', false)];
    expect(sortFriends(list).map((f) => f.displayName)).toEqual(['adam', 'Ben', 'Ådne', 'zack', 'Zoë']);
    expect(list[0]!.displayName).toBe('Zoë');
  });
});
