/** An effect clip: built in (a file under the sound base) or the room's own (its url). */
export interface Clip {
  id: string;
  label: string;
  file: string;
  url?: string;
}

export interface SfxManifest {
  join: string;
  leave: string;
  clips: Clip[];
}

const isText = (v: unknown): v is string => typeof v === 'string';

/**
 * Reads the service's manifest. Other fields are ignored; a clip entry without text id, label and
 * file is dropped, and a missing join or leave file leaves that sound silent.
 */
export function parseManifest(json: unknown): SfxManifest | null {
  if (typeof json !== 'object' || json === null || Array.isArray(json)) return null;
  const { join, leave, clips } = json as Record<string, unknown>;
  const entries: unknown[] = Array.isArray(clips) ? clips : [];
  return {
    join: isText(join) ? join : '',
    leave: isText(leave) ? leave : '',
    clips: entries.flatMap((c) => {
      const { id, label, file } = (c ?? {}) as Record<string, unknown>;
      return isText(id) && isText(label) && isText(file) && file ? [{ id, label, file }] : [];
    }),
  };
}

/** Room clips from the room's list of {id, label, url}; malformed entries are dropped. */
export function toRoomClips(list: unknown): Clip[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((c) => {
    const { id, label, url } = (c ?? {}) as Record<string, unknown>;
    return isText(id) && isText(label) && isText(url) && url ? [{ id, label, file: '', url }] : [];
  });
}
