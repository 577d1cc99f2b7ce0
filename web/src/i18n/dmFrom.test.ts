import { describe, expect, it } from 'vitest';
import { dmFromText, previewMessage } from './dmFrom';
import { en } from './en';
import { tr } from './tr';

describe('previewMessage', () => {
  it('keeps a message of up to 80 units whole', () => {
    expect(previewMessage('')).toBe('');
    expect(previewMessage('x'.repeat(80))).toBe('x'.repeat(80));
  });

  it('cuts a longer message to 80 units and an ellipsis', () => {
    expect(previewMessage('x'.repeat(81))).toBe(`${'x'.repeat(80)}…`);
  });

  it('does not split a character made of two units at the cut', () => {
    // The emoji takes units 80 and 81.
    expect(previewMessage(`${'a'.repeat(79)}😀tail`)).toBe(`${'a'.repeat(79)}…`);
    expect(previewMessage(`${'a'.repeat(78)}😀tail`)).toBe(`${'a'.repeat(78)}😀…`);
  });
});

describe('dmFromText', () => {
  it('shows the name, ": " and the first 80 characters of a 100-character message', () => {
    const message = '0123456789'.repeat(10);
    expect(dmFromText(en, 'Ada', message)).toBe(`Ada: ${message.slice(0, 80)}…`);
    expect(dmFromText(tr, 'Ada', 'selam')).toBe('Ada: selam');
  });

  it('puts the message where the table has {m}, even when the name holds "{m}" or "$"', () => {
    expect(dmFromText(en, '{m}$&', 'hi $1')).toBe('{m}$&: hi $1');
  });
});
