import { describe, expect, it } from 'vitest';
import { clipLabel, uploadResultKey } from './clipUpload';

describe('room clip uploads', () => {
  it.each([
    ['my_best-clip.mp3', 'my best clip'],
    ['.mp3', 'clip'],
    ['__--__.mp3', 'clip'],
    ['Air  horn__v2.final.mp3', 'Air  horn v2.final'],
    ['no extension', 'no extension'],
    [`${'a'.repeat(40)}.mp3`, 'a'.repeat(30)],
    [`${'😀'.repeat(31)}.mp3`, '😀'.repeat(30)],
  ])('%j is labelled %j', (name, label) => {
    expect(clipLabel(name)).toBe(label);
  });

  it.each([
    [null, 'effectUploaded'],
    ['too_big', 'errTooBig'],
    ['bad_file', 'errBadFile'],
    ['sfx_limit', 'errSfxLimit'],
    ['persistent_required', 'errPersistentRequired'],
    ['forbidden', 'errNetwork'],
    ['constructor', 'errNetwork'],
  ])('result %j shows %s', (code, key) => {
    expect(uploadResultKey(code)).toBe(key);
  });
});
