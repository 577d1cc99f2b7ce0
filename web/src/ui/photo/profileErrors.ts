import { ApiError } from '../../api/apiError';
import type { TextKey } from '../../i18n';

const KEYS: Record<string, TextKey> = {
  handle_taken: 'errHandleTaken',
  bad_handle: 'errBadHandle',
  bad_name: 'errName',
};

/** The text key for a failed profile change (name, handle or photo). */
export function profileErrorKey(error: unknown): TextKey {
  return (error instanceof ApiError && KEYS[error.code]) || 'errNetwork';
}
