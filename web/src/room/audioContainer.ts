import { AUDIO_CONTAINER_ID } from './constants';

/** The invisible element that holds the media elements of remote audio; made on first use. */
export function audioContainer(doc: Document) {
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
    add: (media: HTMLMediaElement) => element().append(media),
    empty: () => doc.getElementById(AUDIO_CONTAINER_ID)?.replaceChildren(),
  };
}
