import { describe, expect, it } from 'vitest';
import { RequestLog } from './requestLog.ts';

describe('request log', () => {
  it.each([
    ['a sign-in', '{"email":"a@b.test","password":"hunter22","cid":"c-1"}', '{"email":"a@b.test","password":"(redacted)","cid":"c-1"}'],
    ['a password change', '{"current":"old pw","password":"new pw","code":"1"}', '{"current":"(redacted)","password":"(redacted)","code":"1"}'],
    ['a body without passwords', '{ "title": "x" }', '{ "title": "x" }'],
    ['text that is not JSON', 'password=x', 'password=x'],
  ])('keeps %s without its passwords', (_name, body, logged) => {
    const log = new RequestLog();
    log.add({ method: 'POST', path: '/x', query: '', headers: {}, body, at: 0 });
    expect(log.all()[0]!.body).toBe(logged);
  });
});
