import { SessionDescription } from 'werift';
import { fail, ok, type Result } from './result.ts';
import type { MediaKind } from './roomState.ts';

/** One media section of a client's offer, as far as routing needs it. */
export interface OfferedSection {
  mid: string;
  kind: MediaKind | 'application';
  /** The client sends media on it. */
  sending: boolean;
  /** The client track id (the `cid` of its add-track request), when it sends. */
  trackId: string | null;
}

export function describeOffer(sdp: string): Result<OfferedSection[]> {
  let parsed: SessionDescription;
  try {
    parsed = SessionDescription.parse(sdp);
  } catch (e) {
    return fail(`bad offer: ${e instanceof Error ? e.message : String(e)}`);
  }
  const sections: OfferedSection[] = [];
  for (const m of parsed.media) {
    const mid = m.rtp.muxId;
    if (mid === undefined || !['audio', 'video', 'application'].includes(m.kind)) continue;
    sections.push({
      mid,
      kind: m.kind as OfferedSection['kind'],
      sending: m.port !== 0 && (m.direction === 'sendonly' || m.direction === 'sendrecv'),
      trackId: m.msid?.split(' ')[1] ?? null,
    });
  }
  return ok(sections);
}

/**
 * werift answers a section it does not use with port 0, which marks it rejected; when that section
 * leads the bundle Chromium then refuses the whole answer. Inactive but bundled (port 9) is what a
 * browser would answer.
 */
export function keepSectionsBundled(sdp: string): string {
  return sdp.replace(/^m=(audio|video) 0 /gm, 'm=$1 9 ');
}
