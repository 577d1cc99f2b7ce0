import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { textsFor } from '../../i18n';
import { ownStateStep, useOwnModerationToasts, type OwnPermissions } from './ownModeration';

const yes = { canSpeak: true, canChat: true };
const pair = (canSpeak: boolean, canChat: boolean): OwnPermissions => ({ canSpeak, canChat });

describe('the own moderation state', () => {
  it.each<[string, OwnPermissions | null, { canSpeak?: boolean; canChat?: boolean } | null, string | null]>([
    ['the first pair after entering', null, pair(false, false), null],
    ['no change', yes, pair(true, true), null],
    ['muted', yes, pair(false, true), 'youMuted'],
    ['allowed to speak again', pair(false, true), yes, 'youUnmuted'],
    ['chat blocked', yes, pair(true, false), 'youChatOff'],
    ['chat allowed again', pair(true, false), yes, 'youChatOn'],
    ['both at once: speaking wins', yes, pair(false, false), 'youMuted'],
    ['both back at once: speaking wins', pair(false, false), yes, 'youUnmuted'],
    ['missing values count as allowed', pair(false, false), {}, 'youUnmuted'],
    ['no row forgets the pair', pair(false, false), null, null],
  ])('%s', (_, last, row, toast) => {
    const step = ownStateStep(last, row);
    expect(step.toast).toBe(toast);
    expect(step.pair).toEqual(row && { canSpeak: row.canSpeak !== false, canChat: row.canChat !== false });
  });
});

describe('the own moderation toasts in the shell', () => {
  afterEach(cleanup);
  const t = textsFor('en');
  const own = (canSpeak: boolean, canChat = true) => [{ isLocal: false, canSpeak: false, canChat: false }, { isLocal: true, canSpeak, canChat }];

  it('toasts changes of the own row only while in a room, starting afresh after leaving', () => {
    const toasts: string[] = [];
    const toast = (text: string) => void toasts.push(text);
    const { rerender } = renderHook(({ inRoom, peers }) => useOwnModerationToasts(inRoom, peers, t, toast), {
      initialProps: { inRoom: true, peers: own(false) },
    });
    const step = (inRoom: boolean, peers: ReturnType<typeof own> | []) => act(() => rerender({ inRoom, peers }));
    step(true, own(true));
    step(true, own(true, false));
    step(false, own(false, false));
    step(true, own(true));
    step(true, []);
    step(true, own(false));
    expect(toasts).toEqual([t.youUnmuted, t.youChatOff]);
  });
});
