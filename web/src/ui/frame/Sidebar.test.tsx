import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SavedRoom } from '../../account/roomList';
import type { PeerRow } from '../../room/peers/peerRows';
import type { SidebarProps } from './Sidebar';
import { Sidebar } from './Sidebar';

afterEach(cleanup);

const rooms: SavedRoom[] = [
  { room: 'K7QX92', secret: 's3cr3t', title: 'Lounge' },
  { room: 'P2LM04', secret: 'other', title: 'Board games' },
];

function peer(over: Partial<PeerRow>): PeerRow {
  return {
    identity: 'id', name: 'Peer', isLocal: false, micOn: true, speaking: false, quality: 'good', encrypted: true, canSpeak: true,
    canChat: true, sharing: false, role: 'member', cid: null, volume: 1, deafened: false, ...over,
  };
}
const me = peer({ identity: 'me', name: 'ada lovelace', isLocal: true, role: 'owner' });
const grace = peer({ identity: 'g', name: 'grace hopper', volume: 0.4, speaking: true, sharing: true, canChat: false });

/** The sidebar over a room list; volumes set through it change its peers, as the room controller does. */
function mount(over: Partial<SidebarProps> = {}) {
  const log: unknown[][] = [];
  const note = (name: string) => (...args: unknown[]) => void log.push([name, ...args.map((a) => (a && typeof a === 'object' && 'identity' in a ? a.identity : a && typeof a === 'object' && 'room' in a ? a.room : a && typeof a === 'object' ? 'event' : a))]);
  function Owner() {
    const [peers, setPeers] = useState<readonly PeerRow[]>(over.peers ?? [me, grace]);
    const props: SidebarProps = {
      rooms, activeCode: 'K7QX92', inRoom: true, busy: false, onSelect: note('select'), onRemove: note('remove'), onAdd: note('add'),
      onVolume: (id, v) => (log.push(['volume', id, v]), setPeers((ps) => ps.map((p) => (p.identity === id ? { ...p, volume: v } : p)))),
      onPeerMenu: note('peerMenu'), onPeerDm: note('dm'), onRoomMenu: note('roomMenu'), onSectionMenu: note('sectionMenu'),
      onReport: note('report'), ...over, peers,
    };
    return <Sidebar {...props} />;
  }
  render(<Owner />);
  return log;
}

const q = (selector: string) => document.querySelector(selector)!;
const rowOf = (name: string) => [...document.querySelectorAll('.members > li')].find((li) => li.querySelector('.m-name')!.textContent!.startsWith(name))!;

describe('the sidebar', () => {
  it('lists the saved rooms, marks the open one and shows its members under it', () => {
    mount();
    expect(q('.side-head').textContent).toBe('Saved rooms2');
    expect([...document.querySelectorAll('.channel')].map((c) => [c.className, c.getAttribute('title'), c.textContent])).toEqual([
      ['channel', 'K7QX92-s3cr3t', 'LoungeK7QX92'],
      ['channel idle', 'P2LM04-other', 'Board gamesP2LM04×'],
    ]);
    expect(q('.channel:not(.idle) > i.dot')).not.toBeNull();
    expect(document.querySelectorAll('.channel-wrap')[0]!.querySelectorAll('.members > li').length).toBe(2);
    expect(q('.side-copy').textContent).toBe('Oskerfell · v0.1.63');
  });

  it.each([
    ['no saved rooms', { rooms: [] }, 'Saved rooms', true, 0],
    ['a saved room but none open', { inRoom: false }, 'Saved rooms2', false, 0],
    ['an open room without members', { peers: [] }, 'Saved rooms2', false, 0],
  ])('with %s', (_, over, head, empty, members) => {
    mount(over);
    expect([q('.side-head').textContent, document.querySelector('.side-empty')?.textContent === 'No saved rooms yet.', document.querySelectorAll('.members li').length]).toEqual([head, empty, members]);
  });

  it('selects by click, Enter and Space unless a room is connecting; removing works either way', () => {
    for (const busy of [false, true]) {
      const log = mount({ busy });
      const idle = document.querySelectorAll('.channel')[1]!;
      fireEvent.click(idle);
      fireEvent.keyDown(idle, { key: 'Enter' });
      fireEvent.keyDown(idle, { key: ' ' });
      fireEvent.keyDown(idle.querySelector('.ch-remove')!, { key: 'Enter' });
      fireEvent.keyDown(idle.querySelector('.ch-remove')!, { key: ' ' });
      fireEvent.click(idle.querySelector('.ch-remove')!);
      fireEvent.click(q('.side-add'));
      fireEvent.click(q('.side-bug'));
      expect(log, `busy ${busy}`).toEqual([
        ...(busy ? [] : [['select', 'P2LM04'], ['select', 'P2LM04'], ['select', 'P2LM04']]),
        ['remove', 'P2LM04'],
        ['add'],
        ['report'],
      ]);
      cleanup();
    }
  });

  it('opens one menu per right click: the member, the room or the section', () => {
    const log = mount();
    for (const target of [rowOf('grace').querySelector('.m-row')!, rowOf('ada').querySelector('.m-row')!, document.querySelectorAll('.channel')[1]!, q('.side-head')]) {
      expect(fireEvent.contextMenu(target)).toBe(false);
    }
    expect(log).toEqual([['peerMenu', 'event', 'g'], ['peerMenu', 'event', 'me'], ['roomMenu', 'event', 'P2LM04'], ['sectionMenu', 'event', 'rooms']]);
  });
});

describe('a member row', () => {
  it('shows initials of the name, the own tag, role, badges and the red flags', () => {
    mount({
      peers: [
        me,
        grace,
        peer({ identity: 'l', name: '🦊linus', micOn: false, deafened: true, volume: 0, canSpeak: false, role: 'admin' }),
        peer({ identity: 'p', name: 'pic', avatar: 'https://cdn.test/p.webp' }),
      ],
    });
    const rows = [...document.querySelectorAll('.members > li')];
    expect(rows.map((li) => [
      li.className,
      li.querySelector('.m-ini')!.className,
      li.querySelector('.m-ini img')?.getAttribute('src') ?? li.querySelector('.m-ini')!.textContent,
      li.querySelector('.m-name')!.textContent,
      li.querySelector('.role')?.className ?? null,
      li.querySelectorAll('.m-flag').length,
      li.querySelector('.m-row')!.getAttribute('role'),
    ])).toEqual([
      ['', 'm-ini', 'AD', 'ada lovelace (you)', 'role owner', 0, null],
      ['speaking', 'm-ini', 'GR', 'grace hopper Sharing' + 'Chat blocked', null, 0, 'button'],
      ['', 'm-ini muted', '🦊L', '🦊linusMuted by admin', 'role admin', 3, 'button'],
      ['', 'm-ini', 'https://cdn.test/p.webp', 'pic', null, 0, 'button'],
    ]);
  });

  it('toggles the volume panel of another member by click and starts a conversation on a double click; the own row does neither', () => {
    const log = mount();
    const grow = rowOf('grace').querySelector('.m-row')!;
    fireEvent.click(grow);
    expect([rowOf('grace').className, q('.m-vol input').getAttribute('value'), q('.volval').textContent]).toEqual(['speaking open', '40', '40%']);
    fireEvent.click(q('.m-vol'));
    expect(rowOf('grace').querySelector('.m-vol')).not.toBeNull();
    // A double click's two clicks leave the panel as it was.
    fireEvent.click(grow);
    fireEvent.click(grow);
    fireEvent.doubleClick(grow);
    expect(rowOf('grace').querySelector('.m-vol')).not.toBeNull();
    const mine = rowOf('ada').querySelector('.m-row')!;
    fireEvent.click(mine);
    fireEvent.doubleClick(mine);
    expect([rowOf('ada').querySelector('.m-vol'), log]).toEqual([null, [['dm', 'g']]]);
  });

  it('mutes for me and gives back the volume it had: 40 % → 0 → 40 %, and 100 % for one first drawn at 0', () => {
    for (const [start, back] of [[0.4, 0.4], [0, 1]] as const) {
      const log = mount({ peers: [peer({ identity: 'g', name: 'grace', volume: start })] });
      fireEvent.click(q('.m-row'));
      const mute = () => q('.m-vol .icon-only');
      const state = () => [mute().className, mute().getAttribute('title'), q('.volval').textContent, document.querySelectorAll('.m-flag').length];
      if (start > 0) {
        expect(state()).toEqual(['icon-only', 'Mute for me', '40%', 0]);
        fireEvent.click(mute());
      }
      expect(state()).toEqual(['icon-only off', 'Unmute for me', '0%', 1]);
      fireEvent.click(mute());
      expect(state()[2]).toBe(`${back * 100}%`);
      expect(log.filter(([k]) => k === 'volume')).toEqual([...(start > 0 ? [['volume', 'g', 0]] : []), ['volume', 'g', back]]);
      cleanup();
    }
  });

  it('sets the volume from the range in steps of 5', () => {
    const log = mount();
    fireEvent.click(rowOf('grace').querySelector('.m-row')!);
    const range = q('.m-vol input') as HTMLInputElement;
    expect([range.min, range.max, range.step, range.getAttribute('aria-label')]).toEqual(['0', '100', '5', 'Volume (only for you)']);
    fireEvent.change(range, { target: { value: '75' } });
    expect([log.at(-1), q('.volval').textContent]).toEqual([['volume', 'g', 0.75], '75%']);
  });
});

describe('the member list of a full room', () => {
  // A row that is drawn reads its member's name; one React skips does not.
  function counted(row: PeerRow, reads: Map<string, number>): PeerRow {
    const { name, ...rest } = row;
    return Object.defineProperty({ ...rest } as PeerRow, 'name', {
      enumerable: true,
      get: () => (reads.set(row.identity, (reads.get(row.identity) ?? 0) + 1), name),
    });
  }
  const noop = () => {};
  const handlers = { onSelect: noop, onRemove: noop, onAdd: noop, onVolume: noop, onPeerMenu: noop, onPeerDm: noop, onRoomMenu: noop, onSectionMenu: noop, onReport: noop };

  it('draws again only the row whose member started or stopped speaking', () => {
    const reads = new Map<string, number>();
    const six = [me, ...['b', 'c', 'd', 'e', 'f'].map((id) => peer({ identity: id, name: `member ${id}` }))].map((p) => counted(p, reads));
    let setPeers: (peers: readonly PeerRow[]) => void = noop;
    function Room() {
      const [peers, set] = useState<readonly PeerRow[]>(six);
      setPeers = set;
      return <Sidebar rooms={rooms} activeCode="K7QX92" inRoom busy={false} peers={peers} {...handlers} />;
    }
    render(<Room />);
    expect(document.querySelectorAll('.members > li').length).toBe(6);

    for (const [identity, speaking] of [['d', true], ['d', false], ['me', true]] as const) {
      // As the room controller gives them: the changed member a new row, the others the rows they had.
      const at = six.findIndex((p) => p.identity === identity);
      six[at] = counted({ ...six[at]!, speaking }, reads);
      const next = [...six];
      reads.clear();
      act(() => setPeers(next));
      expect([...reads.keys()]).toEqual([identity]);
      expect(rowOf(six.find((p) => p.identity === identity)!.name).className).toBe(speaking ? 'speaking' : '');
    }
  });
});
