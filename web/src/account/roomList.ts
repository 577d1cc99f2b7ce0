export interface SavedRoom {
  room: string;
  secret: string;
  title: string;
  /** Milliseconds since 1970; a missing time counts as 0. */
  lastJoined?: number;
}

export const MAX_SAVED_ROOMS = 12;

function cleanEntry(value: unknown): SavedRoom | null {
  if (typeof value !== 'object' || value === null) return null;
  const { room, secret, title, lastJoined } = value as Record<string, unknown>;
  if (typeof room !== 'string' || !room || typeof secret !== 'string' || !secret) return null;
  return {
    room,
    secret,
    title: typeof title === 'string' ? title : '',
    ...(typeof lastJoined === 'number' && Number.isFinite(lastJoined) ? { lastJoined } : {}),
  };
}

/** The usable entries of whatever was read: entries without room or secret go; a non-list is empty. */
export function cleanRoomList(value: unknown): SavedRoom[] {
  if (!Array.isArray(value)) return [];
  return value.map(cleanEntry).filter((r): r is SavedRoom => r !== null);
}

const joinedAt = (r: SavedRoom) => r.lastJoined ?? 0;

/**
 * One entry per room code, the later join winning (a tie keeps the first list's entry),
 * newest first, the 12 newest kept.
 */
export function mergeRooms(first: readonly SavedRoom[], second: readonly SavedRoom[]): SavedRoom[] {
  // A Map keeps the order in which codes first appeared, which the stable sort then preserves for ties.
  const kept = new Map<string, SavedRoom>();
  for (const entry of [...first, ...second]) {
    const have = kept.get(entry.room);
    if (!have || joinedAt(entry) > joinedAt(have)) kept.set(entry.room, entry);
  }
  return [...kept.values()].sort((a, b) => joinedAt(b) - joinedAt(a)).slice(0, MAX_SAVED_ROOMS);
}
