import type { Lang } from './journey.ts';

// The texts a person reads and acts on in a room, in both languages, written out here as they
// must stand on screen: the tests find the controls and the lines by these, never by the
// interface's own tables, so a label swapped or left untranslated there (a "mute" that unmutes,
// an event word shown raw) fails them.

const en = {
  // The member menu and the moderation it carries.
  muteForMe: 'Mute for me',
  addFriendCtx: 'Add friend',
  muteUser: 'Mute (server)',
  chatOffUser: 'Block chat',
  makeAdmin: 'Make admin',
  removeAdmin: 'Remove admin',
  kick: 'Remove from room',
  ban: 'Ban from room',
  admin: 'Admin',
  mutedByAdmin: 'Muted by admin',
  youMuted: 'An admin muted you.',
  kicked: 'You were removed from the room by an admin.',
  errBanned: 'You are banned from this room.',
  // The room's settings.
  roomSettings: 'Room settings',
  persistentRoom: 'Persistent room',
  persistentOn: 'The room is now persistent.',
  motd: 'Message of the day',
  motdSave: 'Save message',
  motdSaved: 'Message saved.',
  close: 'Close',
  // The control bar.
  micOn: 'Mic on',
  micOffLabel: 'Mic off',
  shareScreen: 'Share screen',
  shareStop: 'Stop sharing',
  leave: 'Leave',
  pttOff: 'Push-to-talk off',
  // The settings dialog.
  settings: 'Settings',
  themeDark: 'Dark',
  themeLight: 'Light',
  // The events of the chat's system lines.
  joined: 'joined',
  left: 'left',
  // The confirmations and their answers.
  deepLinkConfirm: (code: string) => `Join room ${code} from this link? Your microphone will be on.`,
  join: 'Join',
  cancel: 'Cancel',
  dmCloseConfirm: (name: string) => `The conversation with ${name} will be deleted on this side. Continue?`,
  dmClose: 'Delete chat',
};

const tr: typeof en = {
  muteForMe: 'Benim için sustur',
  addFriendCtx: 'Arkadaş ekle',
  muteUser: 'Sustur',
  chatOffUser: 'Sohbeti engelle',
  makeAdmin: 'Admin yap',
  removeAdmin: 'Adminliği al',
  kick: 'Odadan çıkar',
  ban: 'Odadan yasakla',
  admin: 'Admin',
  mutedByAdmin: 'Admin susturdu',
  youMuted: 'Bir admin seni susturdu.',
  kicked: 'Bir admin seni odadan çıkardı.',
  errBanned: 'Bu odadan yasaklandın.',
  roomSettings: 'Oda ayarları',
  persistentRoom: 'Sabit kanal',
  persistentOn: 'Oda artık sabit kanal.',
  motd: 'Günün mesajı',
  motdSave: 'Mesajı kaydet',
  motdSaved: 'Mesaj kaydedildi.',
  close: 'Kapat',
  micOn: 'Mikrofon açık',
  micOffLabel: 'Mikrofon kapalı',
  shareScreen: 'Ekranı paylaş',
  shareStop: 'Paylaşımı durdur',
  leave: 'Ayrıl',
  pttOff: 'Bas-konuş kapalı',
  settings: 'Ayarlar',
  themeDark: 'Koyu',
  themeLight: 'Açık',
  joined: 'katıldı',
  left: 'ayrıldı',
  deepLinkConfirm: (code: string) => `Bağlantıdaki ${code} odasına katılmak istiyor musun? Mikrofonun açık olacak.`,
  join: 'Katıl',
  cancel: 'İptal',
  dmCloseConfirm: (name: string) => `${name} ile sohbet bu tarafta silinecek. Devam edilsin mi?`,
  dmClose: 'Sohbeti sil',
};

export const SAID: Record<Lang, typeof en> = { en, tr };

/** A system line as it reads: the subject, a blank and the event. */
export const systemLine = (lang: Lang, subject: string, event: 'joined' | 'left') => `${subject} ${SAID[lang][event]}`;
