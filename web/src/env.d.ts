declare const __API_ORIGIN__: string;
declare const __SITE_ORIGIN__: string;
