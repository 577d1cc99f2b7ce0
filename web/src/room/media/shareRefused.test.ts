import { describe, expect, it } from 'vitest';
import { shareRefused } from './shareRefused';

describe('a screen share that did not start', () => {
  it.each<[unknown, boolean]>([
    // The person closed or cancelled the picker.
    [new DOMException('Permission denied', 'NotAllowedError'), true],
    [new DOMException('Permission dismissed', 'NotAllowedError'), true],
    [new DOMException('x', 'AbortError'), true],
    [Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' }), true],
    [{ name: 'NotAllowedError', message: 'Permission denied' }, true],
    [new Error('The user CANCELLED the picker'), true],
    ['Cancel', true],
    // The engine or the system would not capture: the person did nothing of the sort.
    [new DOMException('Invalid state', 'NotAllowedError'), false],
    [new DOMException('Permission denied by system', 'NotAllowedError'), false],
    [new Error('no_keys'), false],
    [new DOMException('Could not start video source', 'NotReadableError'), false],
    [new TypeError('Failed to fetch'), false],
  ])('%s was refused by the person: %s', (failure, refused) => {
    expect(shareRefused(failure)).toBe(refused);
  });
});
