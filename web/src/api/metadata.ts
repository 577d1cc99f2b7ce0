export type Role = 'owner' | 'admin' | 'member';

export interface ParticipantMetadata {
  role: Role;
  cid: string | null;
  /** The account id; guests have none. */
  uid?: string;
  avatar?: string;
}

/** LiveKit metadata as a JSON object; empty text is an empty object, anything unreadable null. */
function metadataObject(text: string | null | undefined): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text || '{}');
    return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export function parseRoomTitle(text: string | null | undefined, fallback: string): string {
  const title = metadataObject(text)?.title;
  return (typeof title === 'string' && title.trim()) || fallback;
}

export function parseParticipantMetadata(text: string | null | undefined): ParticipantMetadata {
  const meta = metadataObject(text) ?? {};
  const record: ParticipantMetadata = {
    role: meta.role === 'owner' || meta.role === 'admin' ? meta.role : 'member',
    cid: typeof meta.cid === 'string' ? meta.cid : null,
  };
  if (typeof meta.uid === 'string') record.uid = meta.uid;
  // Only https pictures: anything else from a peer (data:, javascript:, http:) is dropped.
  if (typeof meta.avatar === 'string' && meta.avatar.startsWith('https://')) record.avatar = meta.avatar;
  return record;
}
