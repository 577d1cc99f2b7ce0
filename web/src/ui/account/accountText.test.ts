import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import { accountErrorKey, codeInput, handleInput, normalEmail, profileInitials } from './accountText';

describe('the account dialog texts and inputs', () => {
  it.each([
    ['handle_taken', 'errHandleTaken'], ['bad_handle', 'errBadHandle'], ['bad_email', 'errEmail'], ['weak_password', 'errPassword'],
    ['bad_name', 'errName'], ['email_taken', 'errEmailTaken'], ['bad_login', 'errBadLogin'], ['unverified', 'errUnverified'],
    ['bad_code', 'errBadCode'], ['expired', 'errCodeExpired'], ['too_many_codes', 'errTooMany'], ['rate_limited', 'errTooMany'],
    ['mail_failed', 'errMailFailed'], ['network', 'errNetwork'], ['not_found', 'errBadLogin'], ['locked', 'errNetwork'],
    ['server_error', 'errNetwork'], ['toString', 'errNetwork'],
  ])('shows the code %s as %s', (code, key) => {
    expect(accountErrorKey(new ApiError(code, 400))).toBe(key);
  });

  it('shows a failure that is no service error as a network failure', () => {
    expect(accountErrorKey(new TypeError('Failed to fetch'))).toBe('errNetwork');
    expect(accountErrorKey('rate_limited')).toBe('errNetwork');
  });

  it.each([
    [codeInput, '12a3 4-567', '123456'], [codeInput, 'abc', ''], [codeInput, '０12', '12'],
    [handleInput, 'Ada.Lovelace_1!', 'adalovelace_1'], [handleInput, 'Şule', 'ule'],
    [normalEmail, '  Ada@Example.TEST ', 'ada@example.test'],
    [profileInitials, '  ada ', 'AD'], [profileInitials, ' ', '?'], [profileInitials, 'Ö', 'Ö'],
  ] as const)('%o keeps of %j: %j', (rule, typed, kept) => {
    expect(rule(typed)).toBe(kept);
  });
});
