import { describe, expect, it } from 'vitest';
import { chipInitials, memberInitials, roomStatusLook } from './frameRules';

describe('initials', () => {
  it.each([
    ['ada lovelace', 'AL', 'AD'],
    ['  ada   lovelace byron ', 'AL', 'AD'],
    ['ada', 'AD', 'AD'],
    ['a', 'A', 'A'],
    ['', '?', ''],
    [' \t ', '?', ''],
    ['şule ırmak', 'ŞI', 'ŞU'],
    // An emoji is one character, not half of one.
    ['🦊 fox', '🦊F', '🦊 '],
    ['🦊🐺', '🦊🐺', '🦊🐺'],
    ['x🦊', 'X🦊', 'X🦊'],
  ])('%j: chip %j, member %j', (name, chip, member) => {
    expect([chipInitials(name), memberInitials(name)]).toEqual([chip, member]);
  });
});

describe('the room status look', () => {
  it.each([
    ['connected', 'inRoom', 'status-dot'],
    ['connecting', 'connecting', 'status-dot warn'],
    ['reconnecting', 'reconnecting', 'status-dot warn'],
    ['idle', 'readyToJoin', 'status-dot off'],
    ['error', 'readyToJoin', 'status-dot warn'],
    ['kicked', 'readyToJoin', 'status-dot warn'],
  ])('%s: %s with %s', (status, text, dot) => {
    expect(roomStatusLook(status)).toEqual({ text, dot });
  });
});
