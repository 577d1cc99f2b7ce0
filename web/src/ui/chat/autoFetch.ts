import type { ChatFile } from '../../room/chat/messages';

/** Images up to this size are fetched as soon as their line is shown. */
export const AUTO_FETCH_MAX = 3_145_728;

export const isShownImage = (file: Pick<ChatFile, 'mime' | 'url'>): boolean => file.mime.startsWith('image/') && !!file.url;

/** A stored picture small enough to fetch without asking. */
export function fetchesByItself(file: ChatFile): boolean {
  return !file.bytes && !file.loading && file.mime.startsWith('image/') && file.size !== undefined && file.size <= AUTO_FETCH_MAX;
}
