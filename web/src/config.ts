export const API_ORIGIN: string = __API_ORIGIN__;
export const APP_VERSION = '0.1.63';
