import { describe, expect, it } from 'vitest';
import { parseParticipantMetadata, parseRoomTitle } from './metadata';

describe('parseRoomTitle', () => {
  it.each([
    [undefined, 'Fallback'],
    ['', 'Fallback'],
    ['not json', 'Fallback'],
    ['null', 'Fallback'],
    ['"Title"', 'Fallback'],
    ['{"title":42}', 'Fallback'],
    ['{"title":"   "}', 'Fallback'],
    ['{"persistent":true}', 'Fallback'],
    ['{"title":"  Ada\'s room \\n"}', "Ada's room"],
  ])('%j gives %j', (meta, title) => {
    expect(parseRoomTitle(meta, 'Fallback')).toBe(title);
  });
});

describe('parseParticipantMetadata', () => {
  it.each([
    [undefined, { role: 'member', cid: null }],
    ['', { role: 'member', cid: null }],
    ['{broken', { role: 'member', cid: null }],
    ['[1,2]', { role: 'member', cid: null }],
    ['{"role":"owner","cid":"c-1"}', { role: 'owner', cid: 'c-1' }],
    ['{"role":"admin","cid":"c-2","uid":"u-7"}', { role: 'admin', cid: 'c-2', uid: 'u-7' }],
    ['{"role":"Owner","cid":"c-3"}', { role: 'member', cid: 'c-3' }],
    ['{"role":"admin "}', { role: 'member', cid: null }],
    ['{"cid":5,"uid":12}', { role: 'member', cid: null }],
    ['{"avatar":"https://cdn.test/a.png"}', { role: 'member', cid: null, avatar: 'https://cdn.test/a.png' }],
    ['{"avatar":"http://cdn.test/a.png"}', { role: 'member', cid: null }],
    ['{"avatar":"javascript:alert(1)"}', { role: 'member', cid: null }],
    ['{"avatar":"data:image/png;base64,AAAA"}', { role: 'member', cid: null }],
  ])('%j', (meta, record) => {
    expect(parseParticipantMetadata(meta)).toEqual(record);
  });
});
