import { randomBytes } from 'node:crypto';

/** LiveKit-style ids: a kind prefix and random text, e.g. "PA_x3Fq9s0d2LkM". */
export const newId = (prefix: 'RM_' | 'PA_' | 'TR_'): string => prefix + randomBytes(9).toString('base64url');
