// Every key the page keeps in local or session storage. What users have stored is found by these
// names, so a key never changes.

/** The start of every key: the desktop window copies the keys under it to disk. */
export const KEY_PREFIX = 'tw.';

/** The signed-in session (local storage when remembered, else this tab's session storage). */
export const SESSION_KEY = 'tw.session';
/** The account's sync key, beside the session it belongs to. */
export const SYNC_KEY = 'tw.synckey';
/** The sign-in form's last email and whether to remember the session ('1' or '0'). */
export const LAST_EMAIL_KEY = 'tw.lastEmail';
export const REMEMBER_KEY = 'tw.remember';
/** The guest's saved rooms; an account's are under this key, a dot and its user id. */
export const SAVED_ROOMS_KEY = 'tw.rooms';
/** The open direct message tabs, followed by the user id. */
export const DM_TABS_KEY_PREFIX = 'tw.dmTabs.';

/** This client's id, sent with the service calls and reports. */
export const CLIENT_ID_KEY = 'tw.cid';
/** The count of copied changes, by which the desktop window's copy tells which is newer. */
export const COPY_SEQ_KEY = 'tw.copySeq';
export const AUTOSTART_KEY = 'tw.autostart';

export const LANG_KEY = 'tw.lang';
/** Whether the person at the screen went on as a guest, and the name the guest gave. */
export const GUEST_KEY = 'tw.guest';
export const GUEST_NAME_KEY = 'tw.guestName';
export const THEME_KEY = 'tw.theme';
export const ACCENT_KEY = 'tw.accent';
export const BACKGROUND_KEY = 'tw.bg';
export const HERO_INDEX_KEY = 'tw.heroIndex';
export const RECENT_EMOJI_KEY = 'tw.emoji.recent';

/** The chosen devices and, followed by a client id, a peer's volume. */
export const MIC_ID_KEY = 'tw.micId';
export const SPEAKER_ID_KEY = 'tw.speakerId';
/** The labels of the chosen devices, by which a device that came back under a new id is found again. */
export const MIC_LABEL_KEY = 'tw.micLabel';
export const SPEAKER_LABEL_KEY = 'tw.speakerLabel';
export const VOLUME_KEY_PREFIX = 'tw.vol.';
/** The push-to-talk key and whether noise suppression is on, as the next room starts with them. */
export const PUSH_TO_TALK_KEY = 'tw.pttKey';
export const NOISE_SUPPRESSION_KEY = 'tw.noise';
/** The noise gate's threshold in dB. */
export const NOISE_GATE_KEY = 'tw.gateDb';
