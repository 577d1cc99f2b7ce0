import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inviteLink } from '../../crypto/deepLinks';
import { textsFor } from '../../i18n';
import type { RoomSurface } from '../../room/useRoomController';
import type { Friend } from '../../social/friendLists';
import { testEffects } from '../media/testEffects';
import { RoomView, type RoomViewProps } from './RoomView';
import { peer, testRoom } from './testRoom';

const t = textsFor('en');
const LINK = inviteLink('ROOMAB-SECRET23');
const writeText = vi.fn<(text: string) => Promise<void>>();

beforeEach(() => {
  writeText.mockReset().mockResolvedValue();
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});
afterEach(cleanup);

function mount(room: RoomSurface, change: Partial<RoomViewProps> = {}) {
  const props: RoomViewProps = {
    room, max: 6, onToast: vi.fn(), friends: null, onInviteFriend: vi.fn(), onPeerMenu: vi.fn(), onRoomChanged: vi.fn(), effects: testEffects(), ...change,
  };
  const view = render(<RoomView {...props} />);
  return { ...props, rerender: (next: RoomSurface) => view.rerender(<RoomView {...props} room={next} />) };
}

const q = (selector: string) => document.querySelector<HTMLElement>(selector);
const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const three = [peer(), peer({ identity: 'p2', name: 'Bo', isLocal: false }), peer({ identity: 'p3', name: 'Cem', isLocal: false })];
const flush = () => act(async () => {});

const friend = (id: string, online: boolean, change: Partial<Friend> = {}): Friend => ({ id, fid: `f-${id}`, displayName: id, online, ...change });

describe('the room head', () => {
  it.each([
    ['a plain room', { persistent: false, persistentUntil: null, max: 6 }, 3, '3 / 6 people'],
    ['a persistent room', { persistent: true, persistentUntil: null, max: 0 }, 4, '4 people'],
    ['a persistent room of two', { persistent: true, persistentUntil: null, max: 0 }, 2, '2 people'],
    ['a persistent room of one', { persistent: true, persistentUntil: null, max: 0 }, 1, '1 person'],
    ['a room that names no size', { persistent: false, persistentUntil: null }, 3, '3 / 6 people'],
    ['no room info yet', null, 1, '1 / 6 people'],
  ] as const)('counts the people of %s', (_, info, n, text) => {
    const peers = Array.from({ length: n }, (_, i) => peer({ identity: `p${i}`, isLocal: i === 0 }));
    mount(testRoom({ peers, roomInfo: info && { ...info, motd: '', audio: {}, sfx: [] } }));
    expect(q('.room-head .badge.ic')!.textContent).toBe(text);
    expect(q('.badge.persistent')?.textContent ?? null).toBe(info?.persistent ? t.persistentRoom : null);
  });

  it('shows the encryption badge only while encrypted, and the default title for an empty one', () => {
    const { rerender } = mount(testRoom({ title: '' }));
    expect([q('.room-head h1')!.textContent, q('.badge.e2ee')!.title, q('.badge.e2ee')!.textContent]).toEqual([t.gameRoom, t.e2ee, ` ${t.e2eeShort}`]);
    rerender(testRoom({ encrypted: false }));
    expect([q('.room-head h1')!.textContent, q('.badge.e2ee')]).toEqual(['Den', null]);
  });

  it('names the whole title in the tooltip of the head, which may cut it', () => {
    const long = 'The long winter evenings of the valley';
    mount(testRoom({ title: long }));
    expect([q('.room-head h1')!.textContent, q('.room-head h1')!.title]).toEqual([long, long]);
  });

  it('gives a member no settings, no rename, no statistics toggle and only the own row', () => {
    mount(testRoom({ peers: three }));
    expect([q(`[title="${t.roomSettings}"]`), q(`[title="${t.rename}"]`), q('.stats-toggle')]).toEqual([null, null, null]);
    expect(all('.stats tbody tr .nm').map((e) => e.textContent)).toEqual(['Ada']);
  });

  it('lets staff show every row and go back to their own', () => {
    for (const myRole of ['owner', 'admin'] as const) {
      mount(testRoom({ myRole, peers: three }));
      expect([q('.stats-toggle')!.textContent, q('.stats-toggle.open')]).toEqual(['Others (2)', null]);
      fireEvent.click(q('.stats-toggle')!);
      expect(all('.stats tbody tr .nm').map((e) => e.textContent)).toEqual(['Ada', 'Bo', 'Cem']);
      expect(q('.stats-toggle.open')!.textContent).toBe(t.onlyMe);
      fireEvent.click(q('.stats-toggle')!);
      expect(all('.stats tbody tr').length).toBe(1);
      cleanup();
    }
    mount(testRoom({ myRole: 'owner' }));
    expect(q('.stats-toggle')).toBeNull();
  });
});

describe('the room title', () => {
  const edit = (room: RoomSurface) => {
    const props = mount(room);
    fireEvent.click(q(`[title="${t.rename}"]`)!);
    return { props, input: q('input.title-edit') as HTMLInputElement };
  };

  it('edits a copy of the title, at most 40 characters, all selected', () => {
    const { input } = edit(testRoom({ myRole: 'admin' }));
    expect([input.value, input.maxLength, input.title, input.selectionStart, input.selectionEnd]).toEqual(['Den', 40, t.renameHint, 0, 3]);
    expect(document.activeElement).toBe(input);
  });

  it.each([
    ['Enter', (i: HTMLElement) => (fireEvent.keyDown(i, { key: 'Enter' }), fireEvent.blur(i)), [['Lounge']]],
    ['leaving the input', (i: HTMLElement) => fireEvent.blur(i), [['Lounge']]],
    ['Escape', (i: HTMLElement) => (fireEvent.keyDown(i, { key: 'Escape' }), fireEvent.blur(i)), []],
  ])('%s ends the editing', (_, end, calls) => {
    const room = testRoom({ myRole: 'owner' });
    const { input } = edit(room);
    fireEvent.change(input, { target: { value: '  Lounge ' } });
    end(input);
    expect(room.rename).toHaveBeenCalledTimes(calls.length);
    expect(vi.mocked(room.rename).mock.calls).toEqual(calls);
    expect([q('input.title-edit'), q('.room-head h1')!.textContent]).toEqual([null, 'Den']);
  });

  it('sends nothing for an empty or unchanged title', () => {
    for (const value of ['   ', ' Den ']) {
      const room = testRoom({ myRole: 'owner' });
      const { input } = edit(room);
      fireEvent.change(input, { target: { value } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(room.rename).not.toHaveBeenCalled();
      cleanup();
    }
  });

  it.each([['forbidden', t.errForbidden], ['server_error', t.errNetwork]])('shows a refused rename (%s)', async (code, text) => {
    const { props, input } = edit(testRoom({ myRole: 'owner' }, code));
    fireEvent.change(input, { target: { value: 'Lounge' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await flush();
    expect(props.onToast).toHaveBeenCalledWith(text);
  });
});

describe('inviting', () => {
  it('copies the link or the code, says so, and stays silent when the clipboard refuses', async () => {
    const { onToast } = mount(testRoom());
    expect(q('.invite-code')!.textContent).toBe('ROOMAB-SECRET23');
    fireEvent.click(q('.invite-btn')!);
    fireEvent.click(q('.invite-right .copy-link')!);
    fireEvent.click(q('.invite-right .copy-code')!);
    fireEvent.click(q(`.invite-code [title="${t.copyCode}"]`)!);
    await flush();
    expect(writeText.mock.calls).toEqual([[LINK], [LINK], ['ROOMAB-SECRET23'], ['ROOMAB-SECRET23']]);
    expect(vi.mocked(onToast).mock.calls).toEqual([[t.linkCopied], [t.linkCopied], [t.copied], [t.copied]]);
    writeText.mockRejectedValue(new DOMException('no', 'NotAllowedError'));
    fireEvent.click(q('.invite-right .copy-code')!);
    await flush();
    expect(onToast).toHaveBeenCalledTimes(4);
  });

  it('copies nothing without an invite code', async () => {
    const { onToast } = mount(testRoom({ inviteCode: null }));
    fireEvent.click(q('.invite-right .copy-link')!);
    await flush();
    expect([writeText.mock.calls.length, vi.mocked(onToast).mock.calls.length]).toEqual([0, 0]);
  });

  it('lists the online friends with their rooms, a separator and the link', async () => {
    const friends = [
      friend('Maya', true, { room: { code: 'AAAAAA', title: 'Lounge' } }),
      friend('Osman', false),
      friend('elif', true, { room: { code: 'BBBBBB', title: '' }, avatarUrl: 'https://pic.test/e.png' }),
    ];
    const props = mount(testRoom(), { friends });
    expect(q('.invite-btn .caret-ic')).not.toBeNull();
    fireEvent.click(q('.invite-btn')!);
    const items = [...q('.menu.invite-menu')!.children].map((e) => [e.className, e.textContent]);
    expect(items).toEqual([
      ['menu-title', t.onlineFriends], ['', 'MAMayaLounge'], ['', 'elifBBBBBB'], ['menu-sep', ''], ['', t.copyLinkInstead],
    ]);
    expect(q('.invite-menu img')!.getAttribute('src')).toBe('https://pic.test/e.png');
    fireEvent.click(screen.getByText('Maya'));
    expect(vi.mocked(props.onInviteFriend).mock.calls).toEqual([[friends[0]]]);
    expect(q('.invite-menu')).toBeNull();
    fireEvent.click(q('.invite-btn')!);
    fireEvent.click(screen.getByText(t.copyLinkInstead));
    await flush();
    expect([q('.invite-menu'), writeText.mock.calls]).toEqual([null, [[LINK]]]);
  });

  it('shows the note without online friends, and closes on a click elsewhere but not on Escape', async () => {
    mount(testRoom(), { friends: [friend('Osman', false)] });
    fireEvent.click(q('.invite-btn')!);
    expect([...q('.invite-menu')!.children].map((e) => e.className)).toEqual(['menu-title', 'menu-note', 'menu-sep', '']);
    expect(q('.invite-menu .menu-note')!.textContent).toBe(t.noOnlineFriends);
    fireEvent.click(q('.invite-menu .menu-title')!);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(q('.invite-menu')).not.toBeNull();
    fireEvent.click(q('.invite-text')!);
    expect(q('.invite-menu')).toBeNull();
  });
});

describe('the statistics table', () => {
  const cells = (row: HTMLElement) => [...row.querySelectorAll('td')].slice(1, 6).map((td) => {
    const v = td.querySelector('.v')!;
    return `${v.className}|${v.textContent}`;
  });

  it('draws each value in its tone, an unmeasured one as a dim dash', () => {
    const peers = [
      peer({ rtt: 79, lossPct: 0.9, jitterMs: 19.9 }),
      peer({ identity: 'b', isLocal: false, name: 'Bo', rtt: 80, lossPct: 1, jitterMs: 20, micOn: false, quality: 'poor', encrypted: false }),
      peer({ identity: 'c', isLocal: false, name: 'Cem', rtt: 160, lossPct: 5, jitterMs: 50, canSpeak: false, quality: 'lost' }),
      peer({ identity: 'd', isLocal: false, name: 'Dy', quality: 'unknown' }),
    ];
    mount(testRoom({ myRole: 'owner', peers }));
    fireEvent.click(q('.stats-toggle')!);
    expect(all('.stats thead th').map((th) => th.textContent)).toEqual([t.nick, t.mic, t.ping, t.loss, t.jitter, t.status, t.actions]);
    expect(q('.stats thead th:last-child')!.className).toContain('th-actions');
    expect(all('.stats tbody tr').map(cells)).toEqual([
      ['v ok ic|On', 'v ok ic|79 ms', 'v ok ic|0.9%', 'v ok ic|19.9 ms', 'v ok|Connected'],
      ['v bad ic|Off', 'v warn ic|80 ms', 'v warn ic|1%', 'v warn ic|20 ms', `v warn|${t.poor}`],
      [`v warn ic|${t.mutedByAdmin}`, 'v bad ic|160 ms', 'v bad ic|5%', 'v bad ic|50 ms', `v warn|${t.poor}`],
      ['v ok ic|On', 'v dim ic|—', 'v dim ic|—', 'v dim ic|—', 'v ok|Connected'],
    ]);
    expect(all('.stats tbody tr').map((r) => r.querySelector('.st-lock') !== null)).toEqual([true, false, true, true]);
  });

  it('names each row with avatar, own mark, role and moderation tags', () => {
    const peers = [
      peer({ role: 'owner', speaking: true }),
      peer({ identity: 'b', isLocal: false, name: '  bo ', role: 'admin', canChat: false, avatar: 'https://pic.test/b.png' }),
      peer({ identity: 'c', isLocal: false, name: ' ', canSpeak: false }),
    ];
    mount(testRoom({ myRole: 'admin', peers }));
    fireEvent.click(q('.stats-toggle')!);
    const rows = all('.stats tbody tr');
    expect(rows.map((r) => [r.className, ...[...r.querySelector('td.name > div')!.children].map((e) => `${e.className}:${e.textContent}`)])).toEqual([
      ['speaking', 'av:AD', 'nm:Ada', `you: (${t.you})`, `role owner:${t.owner}`],
      ['', 'av:', 'nm:  bo ', `role admin:${t.admin}`, `badge mod:${t.chatBlockedTag}`],
      ['', 'av:?', 'nm: ', `badge mod:${t.mutedByAdmin}`],
    ]);
    expect(rows[1]!.querySelector('.av img')!.getAttribute('src')).toBe('https://pic.test/b.png');
  });

  it("opens the peer menu from another's actions button and from a right click; the own row's button is disabled", () => {
    const { onPeerMenu, room } = mount(testRoom({ myRole: 'owner', peers: three }));
    fireEvent.click(q('.stats-toggle')!);
    const [own, bo] = all('.stats tbody tr');
    const button = (row: HTMLElement) => row.querySelector<HTMLButtonElement>(`[title="${t.actions}"]`)!;
    expect([button(own!).disabled, button(bo!).disabled]).toEqual([true, false]);
    expect(fireEvent.contextMenu(bo!, { clientX: 40, clientY: 50 })).toBe(false);
    fireEvent.click(button(bo!));
    const calls = vi.mocked(onPeerMenu).mock.calls;
    expect(calls.map(([anchor, p]) => [typeof anchor, p])).toEqual([['object', room.peers[1]], ['object', room.peers[1]]]);
    expect([(calls[0]![0] as MouseEvent).clientX, 'width' in calls[1]![0]]).toEqual([40, true]);
  });
});
