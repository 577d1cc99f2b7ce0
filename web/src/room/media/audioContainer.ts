import { AUDIO_CONTAINER_ID } from '../constants';

/**
 * The invisible element that holds the media elements of remote audio; made on first use.
 * It remembers which track each element plays: LiveKit detaches a track's elements itself before
 * it reports the unsubscription, so they would otherwise stay behind.
 */
export function audioContainer(doc: Document) {
  const byTrack = new Map<object, HTMLMediaElement[]>();
  const element = (): HTMLElement => {
    let el = doc.getElementById(AUDIO_CONTAINER_ID);
    if (!el) {
      el = doc.createElement('div');
      el.id = AUDIO_CONTAINER_ID;
      el.style.display = 'none';
      doc.body.append(el);
    }
    return el;
  };
  return {
    add(track: object, media: HTMLMediaElement): void {
      element().append(media);
      byTrack.set(track, [...(byTrack.get(track) ?? []), media]);
    },
    /** Removes the track's elements, those it still had attached (`detached`) included. */
    remove(track: object, detached: HTMLMediaElement[]): void {
      for (const media of new Set([...(byTrack.get(track) ?? []), ...detached])) media.remove();
      byTrack.delete(track);
    },
    empty(): void {
      byTrack.clear();
      doc.getElementById(AUDIO_CONTAINER_ID)?.replaceChildren();
    },
  };
}
