export const API_ORIGIN: string = __API_ORIGIN__;
/** The maker's web site, where invite links lead. */
export const SITE_ORIGIN: string = __SITE_ORIGIN__;
export const APP_VERSION = '0.1.63';
