import { describe, expect, it } from 'vitest';
import { textsFor } from '../../i18n';
import { fetchesByItself } from './autoFetch';
import { messageTime, sizeText } from './format';
import { systemText } from './systemText';

const en = textsFor('en');
const tr = textsFor('tr');

describe('chat texts', () => {
  it.each([
    [0, '0 B'],
    [1_023, '1023 B'],
    [1_024, '1 KB'],
    [1_535, '1 KB'],
    [1_536, '2 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [3_145_729, '3.0 MB'],
    [26_214_400, '25.0 MB'],
  ])('%i bytes read %j', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it('writes a time as two-digit hour and minute', () => {
    expect(messageTime(new Date(2026, 0, 2, 7, 5).getTime())).toMatch(/^\D*0?7\D05\D*$/);
    expect(messageTime(new Date(2026, 0, 2, 7, 5).getTime())).toContain('05');
  });

  it.each([
    ['ada ·joined', en, 'ada', 'joined'],
    ['ada ·left', tr, 'ada', tr.left],
    ['ada ·sfx Air horn', en, 'ada', '🔊 Air horn'],
    ['📌 ·motd Raid at nine · bring snacks', en, '📌', 'Raid at nine · bring snacks'],
    ['bo · x ·joined', en, 'bo', ' x ·joined'],
    ['cy ·renamed', en, 'cy', 'renamed'],
    ['no separator', en, 'no separator', ''],
  ])('%j shows subject %j and event %j', (text, t, subject, event) => {
    expect(systemText(text, t)).toEqual({ subject, event });
  });

  it.each([
    [{ name: 'a.png', mime: 'image/png', size: 3_145_728 }, true],
    [{ name: 'a.png', mime: 'image/png', size: 3_145_729 }, false],
    [{ name: 'a.png', mime: 'image/png', size: 10, loading: true }, false],
    [{ name: 'a.png', mime: 'image/png', size: 10, bytes: new Uint8Array(10) }, false],
    [{ name: 'a.txt', mime: 'text/plain', size: 10 }, false],
  ])('a stored %j is fetched by itself: %j', (file, yes) => {
    expect(fetchesByItself(file)).toBe(yes);
  });
});
