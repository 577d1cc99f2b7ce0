// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { memoryStore, refusingStore } from '../api/testStores';
import { readDmTabs, useDmTabs } from './dmTabs';

describe('direct-message tabs', () => {
  it.each([
    ['["u-1","u-2"]', ['u-1', 'u-2']],
    ['["u-1",7,"",null,"u-1"]', ['u-1']],
    ['{"0":"u-1"}', []],
    ['not json', []],
  ])('stored %s reads as %j', (stored, tabs) => {
    expect(readDmTabs(memoryStore({ 'tw.dmTabs.me': stored }), 'me')).toEqual(tabs);
  });

  it('reads each user\'s own tabs, keeps none signed out, and stores every change of a signed-in user', () => {
    const store = memoryStore({ 'tw.dmTabs.ada': '["bo"]', 'tw.dmTabs.cy': '["di"]' });
    const { result, rerender } = renderHook(({ user }) => useDmTabs(store, user), { initialProps: { user: 'ada' as string | null } });
    expect(result.current[0]).toEqual(['bo']);
    act(() => result.current[1]((tabs) => [...tabs, 'cy']));
    expect(store.data.get('tw.dmTabs.ada')).toBe('["bo","cy"]');

    rerender({ user: null });
    expect(result.current[0]).toEqual([]);
    act(() => result.current[1]((tabs) => [...tabs, 'zed']));
    expect([...store.data.keys()].sort()).toEqual(['tw.dmTabs.ada', 'tw.dmTabs.cy']);

    rerender({ user: 'cy' });
    expect(result.current[0]).toEqual(['di']);
    act(() => result.current[1]((tabs) => tabs.filter((id) => id !== 'di')));
    expect(store.data.get('tw.dmTabs.cy')).toBe('[]');
  });

  it('works with storage that refuses every access', () => {
    const { result } = renderHook(() => useDmTabs(refusingStore(), 'ada'));
    act(() => result.current[1](() => ['bo']));
    expect(result.current[0]).toEqual(['bo']);
  });
});
