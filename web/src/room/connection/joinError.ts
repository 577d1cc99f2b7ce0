import { ApiError } from '../../api/apiError';

/** The interface text key of a failed join. */
export function joinErrorKey(failure: unknown): string {
  if (failure instanceof ApiError) {
    switch (failure.code) {
      case 'not_found':
        return 'errNotFound';
      case 'full':
        return 'errFull';
      case 'banned':
        return 'errBanned';
      case 'bad_secret':
        return 'errBadSecret';
      case 'bad_invite':
        return 'errCodeFull';
      default:
        return 'errNetwork';
    }
  }
  if (failure instanceof Error && /permission|notallowed|device/i.test(failure.name + failure.message)) return 'errMic';
  return 'errNetwork';
}
