import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';
import type { DecodedMessage } from '../../social/dmMessages';
import type { DmShareView } from '../../social/dmShare';
import type { Friend } from '../../social/friendLists';
import type { ShareTile } from '../../room/peers/peerRows';
import type { DirectMessageViewProps } from './DirectMessageView';
import { DirectMessageView } from './DirectMessageView';
import { timeText } from './dmLog';

afterEach(cleanup);

const en = textsFor('en');
const ben: Friend = { id: 'u-ben', fid: 'f-ben', displayName: 'Ben', online: true };
const zoe: Friend = { id: 'u-zoe', fid: 'f-zoe', displayName: 'Zoë', online: false };
const NO_SHARE: DmShareView = { session: null, shares: [] };
const ts = new Date(2026, 2, 4, 9, 5).getTime();
const msg = (id: string, from: string, more: Partial<DecodedMessage> = {}): DecodedMessage =>
  ({ id, from, to: from === 'u-me' ? 'u-ben' : 'u-me', ts, read: true, text: id, ...more });

function mount(overrides: Partial<DirectMessageViewProps> = {}) {
  const sent: string[] = [];
  const log: string[] = [];
  let answer: () => Promise<unknown> = async () => undefined;
  const props: DirectMessageViewProps = {
    me: 'u-me', friend: ben, messages: [], share: NO_SHARE, friendSharing: false, onInvite: null,
    onSend: (text) => (sent.push(text), answer()),
    onShareStart: (f) => log.push(`start ${f.displayName}`),
    onShareWatch: (f) => log.push(`watch ${f.displayName}`),
    onShareStop: (f) => log.push(`stop ${f.displayName}`),
    ...overrides,
  };
  const view = render(<DirectMessageView {...props} />);
  return {
    sent, log,
    answer: (next: () => Promise<unknown>) => (answer = next),
    rerender: (more: Partial<DirectMessageViewProps>) => view.rerender(<DirectMessageView {...props} {...more} />),
  };
}

const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const $$ = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const field = () => $('form.dm-compose > input') as HTMLInputElement;
const sendButton = () => $('form.dm-compose > button.btn.sm.send') as HTMLButtonElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const enter = () => act(async () => void fireEvent.submit($('form.dm-compose')!));
const headButtons = () => $$('.dm-head > button').map((b) => [b.className, b.textContent, b.title]);
const track = { attach: (el: HTMLMediaElement) => el, detach: (el: HTMLMediaElement) => el };
const tile = { sid: 'TR_1', identity: 'u-ben', name: 'Ben', isLocal: false, track } as unknown as ShareTile;

describe('the direct-message view', () => {
  it('heads the conversation with the friend, the encryption badge and the invitation', () => {
    const { rerender } = mount({ onInvite: () => {} });
    expect($('section.dm > .dm-head > .av.online > .presence')).not.toBeNull();
    expect([$('.dm-who > b')!.textContent, $('.dm-who > span')!.textContent]).toEqual(['Ben', 'Online']);
    expect([$('.dm-head > .badge.e2ee')!.title, $('.dm-head > .badge.e2ee')!.textContent]).toEqual([en.dmE2ee, ` ${en.e2eeShort}`]);
    expect(headButtons()).toEqual([['btn sm', en.inviteToRoom, ''], ['btn sm', ` ${en.shareScreen}`, en.dmShareHint]]);
    expect([$('.dm-log > .dm-empty')!.textContent, field().placeholder, field().getAttribute('maxlength')]).toEqual([en.dmEmpty, 'Message Ben…', '2000']);
    rerender({ friend: zoe, onInvite: () => {} });
    expect([$('.dm-head > .av')!.className, headButtons()]).toEqual(['av', []]);
  });

  it.each([
    ['offline, not sharing, no session', zoe, false, NO_SHARE, [], []],
    ['online', ben, false, NO_SHARE, [['btn sm', ` ${en.shareScreen}`]], ['start Ben']],
    ['sharing while shown offline', zoe, true, NO_SHARE, [['btn sm on', ` ${en.dmShareWatch}`]], ['watch Zoë']],
    ['shared with by this side', ben, true, { session: { friendId: 'u-ben', role: 'share' }, shares: [] }, [['btn sm danger-soft', ` ${en.shareStop}`]], ['stop Ben']],
    ['watched by this side', zoe, true, { session: { friendId: 'u-zoe', role: 'watch' }, shares: [] }, [['btn sm danger-soft', ` ${en.dmShareStopWatch}`]], ['stop Zoë']],
    ['in a share with someone else', ben, false, { session: { friendId: 'u-eve', role: 'watch' }, shares: [tile] }, [['btn sm', ` ${en.shareScreen}`]], ['start Ben']],
  ] as const)('offers the share button that fits: %s', (_, friend, friendSharing, share, buttons, calls) => {
    const { log } = mount({ friend, friendSharing, share: share as DmShareView });
    expect(headButtons().map(([c, text]) => [c, text])).toEqual(buttons);
    for (const b of $$('.dm-head > button')) fireEvent.click(b);
    expect(log).toEqual(calls);
    expect($('.dm-share')).toBeNull();
  });

  it('shows the share stage only for a session with this friend that has tiles', () => {
    mount({ share: { session: { friendId: 'u-ben', role: 'watch' }, shares: [tile] } });
    expect($('section.dm > .dm-share > .share-stage.n1')).not.toBeNull();
  });

  it('draws messages as text, broken ones and markers as their own lines, each day under its line', () => {
    const messages = [
      msg('<b>x</b>', 'u-ben'),
      msg('mine', 'u-me'),
      msg('gone', 'u-ben', { text: '', broken: true }),
      msg('s1', 'u-me', { text: '\u0001share:start', marker: 'share-start' }),
      msg('s2', 'u-ben', { text: '\u0001share:stop', marker: 'share-stop', ts: ts + 86_400_000 }),
    ];
    mount({ messages });
    const log = [...$('.dm-log')!.children] as HTMLElement[];
    const time = timeText(ts);
    expect(log.map((e) => [e.className, e.textContent])).toEqual([
      ['dm-day', log[0]!.textContent],
      ['dm-msg', `<b>x</b>${time}`],
      ['dm-msg mine', `mine${time}`],
      ['dm-msg broken', `${en.dmBroken}${time}`],
      ['dm-sys', ` ${en.dmShareStarted} · ${time}`],
      ['dm-day', log[5]!.textContent],
      ['dm-sys', ` ${en.dmShareEnded} · ${timeText(ts + 86_400_000)}`],
    ]);
    expect($('.dm-msg .dm-bubble b')).toBeNull();
    expect(log[0]!.textContent).not.toBe(log[5]!.textContent);
  });
});

describe('writing a direct message', () => {
  it('sends a message of 2,000 characters whole and trimmed, then clears the draft and keeps the focus', async () => {
    const { sent } = mount();
    expect(document.activeElement).toBe(field());
    const long = 'ç'.repeat(2000);
    type(`  ${long}\n `);
    await enter();
    expect([sent, field().value, document.activeElement]).toEqual([[long], '', field()]);
  });

  it.each(['', '   ', '\t\n'])('cannot send a blank draft %j', async (draft) => {
    const { sent } = mount();
    type(draft);
    expect(sendButton().disabled).toBe(true);
    await enter();
    expect(sent).toEqual([]);
  });

  it('sends once while a send is under way', async () => {
    const { sent, answer } = mount();
    let done!: () => void;
    answer(() => new Promise<void>((r) => (done = r)));
    type('hi');
    await enter();
    expect(sendButton().disabled).toBe(true);
    await enter();
    await act(async () => done());
    expect([sent, sendButton().disabled, field().value]).toEqual([['hi'], true, '']);
  });

  it.each([
    ['no key', new ApiError('no_keys', 0), 'Your friend has no encryption key yet. They need to sign in with the current app once.'],
    ['the session refused', new ApiError('unauthorized', 401), 'Sign in with an account first.'],
    ['the service failing', new ApiError('server_error', 500), 'Could not reach the server.'],
    ['no answer', new TypeError('Failed to fetch'), 'Could not reach the server.'],
  ])('keeps the draft and says why when sending fails: %s', async (_, error, text) => {
    const { answer } = mount();
    answer(() => Promise.reject(error));
    type('hello');
    await enter();
    expect([$('section.dm > .error.dm-err')!.textContent, field().value, document.activeElement]).toEqual([text, 'hello', field()]);
    answer(async () => undefined);
    await enter();
    expect($('.dm-err')).toBeNull();
  });

  it('keeps the draft and the error with their friend', async () => {
    const { sent, answer, rerender } = mount();
    answer(() => Promise.reject(new ApiError('no_keys', 0)));
    type('for Ben');
    await enter();
    rerender({ friend: zoe });
    expect([field().value, $('.dm-err'), field().placeholder, document.activeElement]).toEqual(['', null, 'Message Zoë…', field()]);
    // A send to Ben that ends while Zoë is shown leaves her draft alone.
    let fail!: (e: unknown) => void;
    answer(() => new Promise((_, reject) => (fail = reject)));
    rerender({ friend: ben });
    type('again');
    await enter();
    rerender({ friend: zoe });
    type('for Zoë');
    await act(async () => fail(new ApiError('no_keys', 0)));
    expect([field().value, $('.dm-err'), sent]).toEqual(['for Zoë', null, ['for Ben', 'again']]);
  });
});
