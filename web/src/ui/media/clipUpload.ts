import type { TextTable } from '../../i18n';

/** A room clip larger than this is refused before it is sent. */
export const CLIP_UPLOAD_MAX = 1_000_000;
export const CLIP_LABEL_MAX = 30;

/** The label of an uploaded clip: the file name without its extension, "_" and "-" runs as one blank. */
export function clipLabel(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const base = dot < 0 ? fileName : fileName.slice(0, dot);
  const label = [...base.replace(/[_-]+/g, ' ').trim()].slice(0, CLIP_LABEL_MAX).join('');
  return label || 'clip';
}

type UploadKey = 'effectUploaded' | 'errTooBig' | 'errBadFile' | 'errSfxLimit' | 'errPersistentRequired' | 'errNetwork';

const UPLOAD_ERRORS: ReadonlyMap<string, UploadKey> = new Map([
  ['too_big', 'errTooBig'],
  ['bad_file', 'errBadFile'],
  ['sfx_limit', 'errSfxLimit'],
  ['persistent_required', 'errPersistentRequired'],
]);

/** The text key of an upload's result: none is success, unknown codes read as a network error. */
export const uploadResultKey = (code: string | null): UploadKey =>
  code === null ? 'effectUploaded' : (UPLOAD_ERRORS.get(code) ?? 'errNetwork');

export const uploadResultText = (t: TextTable, code: string | null): string => t[uploadResultKey(code)];
