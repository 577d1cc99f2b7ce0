import { describe, expect, it } from 'vitest';
import { en } from './en';
import { textOrKey, textsFor, type TextTable } from './texts';
import { tr } from './tr';

// Every key of the interface, in table order.
const KEYS = `
  room gameRoom readyToJoin inRoom connecting connectingRoom reconnecting micCheck microphone
  testMic stopTest micSayThis micOk micSilent micOffHint displayName namePlaceholder roomCode
  codePlaceholder joinChannel openRoom linkNote privateText roomNamePlaceholder newRoomName
  homeGreeting homeGuest homeLead join deepLinkConfirm people person inviteFriend yourInvite inviteText
  copyLink linkCopied copyCode copied onlineFriends noOnlineFriends copyLinkInstead nick mic ping
  loss jitter status on off connected poor you actions allPeers onlyMe rename renameHint e2ee
  e2eeShort micOn micOffLabel headphonesOn headphonesOff pttOn pttOff setKey pressKey noiseOn
  noiseOff shareScreen shareStop sharing leave volumeFor muteForMe unmuteForMe owner admin
  makeAdmin removeAdmin muteUser unmuteUser chatOffUser chatOnUser mutedByAdmin chatBlockedTag
  youMuted youUnmuted youChatOff youChatOn kick ban kicked roomSettings persistentRoom
  persistentHint persistentUntil persistentOn persistentOff ownerOnly motd motdHint motdSave
  motdSaved bannedTitle bannedNone bannedPlusHint unban unbanned chat chatPlaceholder send joined
  left fileQuiet chatBlocked attach pasteHint dropHere sending save loadFile saved fileTooBig enlarge
  fullscreen effects roomEffects roomEffectsEmpty uploadEffect deleteEffect effectUploaded
  winMinimize winMaximize close lobby profile friends requests settings savedRooms noRooms forget
  footLeft footRight updateRequired updateReady updateNotes updateNow updating updateInstalling
  updateFailed retry updateLater screenFailed goHome account guest guestHint leaveGuest audio micDevice speakerDevice
  systemDefault deviceHint gateLabel gateHint gateOff pttKeyLabel pttKeyHint appearance theme
  themeDark themeLight accentColor accentLime accentViolet accentOrange accentBlue accentPink
  accentTeal accentRed accentYellow accentEmerald bgColor bgNavy bgGray application autostart
  autostartHint version reportBug reportBugHint reportBugLead reportPlaceholder reportSend
  reportSent welcomeTitle welcomeSub signIn signUp signOut or continueGuest guestNote heroTitle
  heroF1 heroF2 heroF3 heroF4 heroF5 heroF6 heroTrust createAccount accountLead accountNote email
  password passwordNew passwordCurrent passwordConfirm passwordHint firstName lastName verifyTitle
  verifyCode verifyAndSignIn codeSent resendCode sendCode rememberMe forgotPassword resetTitle
  resetHint resetLosesSync changePassword passwordCodeHint changeEmail emailNew changeEmailHint
  emailChanged passwordChanged deleteAccount deleteConfirm accountDeleted welcomeBack editProfile
  profileLead profileGuestLead guestName signInToEdit saveProfile profileSaved profilePhoto
  photoHint photoHintShort uploadPhoto removePhoto photoSaved cropTitle cropHint zoom usePhoto
  yourHandle handleHint handleNeeded friendsHint noFriends addFriend addFriendCtx allFriends
  alreadyFriend guestNoFriend blockedTab findPlaceholder search sendRequest requestSent nowFriends
  accept decline ignore waiting cancel noRequests noBlocked unblock removeFriend
  removeFriendConfirm blockUser blockConfirm online offline inRoomNamed inviteToRoom inviteSent
  invitedYou dmMenu dmClose dmCloseConfirm dmNeedFriend dmPlaceholder dmEmpty dmE2ee dmBroken
  dmNoKey dmFrom dmShareHint dmShareWatch dmShareStopWatch dmSharing dmShareStarted dmShareEnded
  errName errRoomName errCodeFull errNotFound errFull errBanned errBadSecret errNetwork errMic
  errRoomChunk errShare errForbidden errAccountRequired errPersistentRequired errSfxLimit errTooBig errBadFile
  errEmail errPassword errPasswordMatch errEmailTaken errEmailInUse errBadLogin errBadPassword errUnverified errLocked
  errBadCode errCodeExpired errTooMany errMailFailed errPhotoBig errHandleTaken errBadHandle
  errUserNotFound errFriendSelf errAlreadyFriends errAlreadyRequested errFriendBlocked
  errInviteKeys errInviteDecrypt
`.trim().split(/\s+/);

const TABLES: [string, TextTable][] = [
  ['en', en],
  ['tr', tr],
];

const placeholders = (text: string) => text.match(/\{[a-z]\}/g) ?? [];

describe('text tables', () => {
  it('hold every key once, in the same order in both languages', () => {
    expect(new Set(KEYS).size).toBe(354);
    expect(Object.keys(en)).toEqual(KEYS);
    expect(Object.keys(tr)).toEqual(KEYS);
  });

  it.each(TABLES)('%s: every text is plain, one line, and only heroTrust is empty', (_, t) => {
    for (const [key, text] of Object.entries(t)) {
      expect(text === '', key).toBe(key === 'heroTrust');
      expect(text, key).not.toMatch(/[\r\n\u2028\u2029]|<\/?[a-z][^>]*>|&[a-z#0-9]+;/i);
      expect(text, key).toBe(text.trim());
    }
  });

  it('holds the same placeholders per key in both languages, each known and at most once', () => {
    for (const key of KEYS) {
      const inEn = placeholders(en[key as keyof TextTable]);
      const inTr = placeholders(tr[key as keyof TextTable]);
      expect([...inTr].sort(), key).toEqual([...inEn].sort());
      expect(new Set(inEn).size, key).toBe(inEn.length);
      expect(inEn.length, key).toBeLessThanOrEqual(2);
      for (const p of inEn) expect('cdemnrv', key).toContain(p[1]);
    }
    expect(placeholders(en.dmFrom)).toEqual(['{n}', '{m}']);
  });

  // Typographic quotes, ellipses, dotted and dotless i, apostrophes inside Turkish words.
  it.each<['en' | 'tr', keyof TextTable, string]>([
    ['en', 'micSayThis', 'Now speak: \u201c1, 2, 3\u201d'],
    ['tr', 'micSayThis', '\u015eimdi konu\u015f: \u201c1, 2, 3\u201d'],
    ['en', 'dmPlaceholder', 'Message {n}\u2026'],
    ['tr', 'dmPlaceholder', '{n} ki\u015fisine mesaj\u2026'],
    ['tr', 'cancel', '\u0130ptal'],
    ['tr', 'errAlreadyRequested', '\u0130stek zaten gönderilmi\u015f.'],
    ['tr', 'errNotFound', 'Oda bulunamad\u0131. Kodu kontrol et.'],
    ['tr', 'errPersistentRequired', 'Sadece sabit kanallarda.'],
    ['tr', 'fileTooBig', "Dosya 25 MB'tan büyük."],
    ['tr', 'updateReady', 'Sürüm {v} haz\u0131r. \u0130ndirme bitince uygulama yeniden ba\u015flayacak.'],
    ['tr', 'errInviteDecrypt', 'Davet bu cihazda aç\u0131lamad\u0131 (\u015fifre s\u0131f\u0131rland\u0131 m\u0131?). Yeni davet iste.'],
    ['en', 'errCodeFull', 'Enter the full invite code (6 + 8 characters).'],
    ['en', 'pasteHint', 'Paste a screenshot (Ctrl+V), drop a file or click Attach. Up to 25 MB.'],
    [
      'tr',
      'pasteHint',
      "Ekran görüntüsünü yap\u0131\u015ft\u0131r (Ctrl+V), dosya sürükle ya da Dosya ekle'ye bas. " +
        'En fazla 25 MB. Mesajlar ve dosyalar 30 gün saklan\u0131r.',
    ],
  ])('%s %s is exactly the quoted text', (lang, key, text) => {
    expect(textsFor(lang)[key]).toBe(text);
  });

  it('name the buttons that the hints refer to', () => {
    expect(en.pasteHint).toContain(`click ${en.attach}.`);
    expect(tr.pasteHint).toContain(`${tr.attach}'ye bas`);
    expect(en.micSilent).toContain(`in ${en.settings}.`);
    expect(tr.micSilent).toContain(`${tr.settings}'dan`);
  });
});

describe('textsFor', () => {
  it.each([
    ['en', en],
    ['tr', tr],
    ['de', en],
    ['TR', en],
    [undefined, en],
  ])('%j gives the matching table', (lang, table) => {
    expect(textsFor(lang)).toBe(table);
  });
});

describe('textOrKey', () => {
  it('shows the text of a known key and an unknown key as itself', () => {
    expect(textOrKey(tr, 'errFull')).toBe('Oda dolu.');
    expect(textOrKey(en, 'no_such_key')).toBe('no_such_key');
  });

  it('does not read inherited object members as texts', () => {
    for (const key of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
      expect(textOrKey(en, key)).toBe(key);
    }
  });
});
