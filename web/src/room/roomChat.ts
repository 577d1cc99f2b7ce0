import type { ByteStreamReader } from 'livekit-client';
import type { RoomApi, SfxClip, StoredChatEntry } from '../api/roomApi';
import { fromBase64, toBase64 } from '../crypto/base64';
import type { Bytes } from '../crypto/bytes';
import { isFileHeader, joinBytes, openFileFrame, sealFileFrame, type FileHeader } from '../crypto/fileFrame';
import { openJson, sealJson } from '../crypto/seal';
import { chatText, readChatWire, type ChatWire } from './chatWire';
import { CHAT_TOPIC, DEFAULT_FILE_MIME, DEFAULT_FILE_NAME, EFFECT_GAP_MS, FILE_RECEIVE_MAX, FILE_SEND_MAX, FILE_TOPIC } from './constants';
import { newMessageId, systemLine, type ChatMessage } from './messages';
import type { LiveRoom } from './roomController';
import { isClip } from './tokenReply';

/** What chat needs of the current join; absent without a room. */
export interface ChatSession {
  room: Pick<LiveRoom, 'localParticipant' | 'remoteParticipants'>;
  /** The room code, which is also the room's name. */
  code: string;
  chatKey: CryptoKey;
  roomToken: string;
}

export interface ObjectUrls {
  create(bytes: Bytes, mime: string): string;
  revoke(url: string): void;
}

export interface ChatSounds {
  findClip(id: string): { label: string } | null;
  playClip(id: string): void;
}

/** The controller's side: the join, the messages and the room's clips. */
export interface ChatHost {
  session(): ChatSession | null;
  messages(): readonly ChatMessage[];
  setMessages(messages: ChatMessage[]): void;
  deafened(): boolean;
  /** The room's own clips were fetched anew. */
  roomClips(clips: SfxClip[]): void;
}

export interface ChatDeps {
  api: Pick<RoomApi, 'chatHistory' | 'chatStore' | 'chatUpload' | 'chatDownload' | 'roomSfx'>;
  sounds: ChatSounds;
  urls: ObjectUrls;
  now(): number;
}

/** A file to send, as a picker or a drop gives it. */
export type OutgoingFile = Pick<File, 'name' | 'type' | 'size' | 'arrayBuffer'>;
export type SendFileResult = 'ok' | 'too_big' | 'failed';

export interface HistoryRequest {
  room: string;
  token: string;
  chatKey: CryptoKey;
  identity: string;
}

const ownName = (s: ChatSession) => s.room.localParticipant.name || 'me';
const line = (fields: Pick<ChatMessage, 'id' | 'name' | 'ts'> & Partial<ChatMessage>): ChatMessage =>
  ({ text: '', own: false, system: false, ...fields });

/** Room chat, files and effect messages, sealed with the room's chat key end to end. */
export class RoomChat {
  /** The time of the last effect sent, for the whole life of the controller. */
  private lastEffect = -Infinity;

  constructor(
    private readonly host: ChatHost,
    private readonly deps: ChatDeps,
  ) {}

  /** Rejects when the message could not be published; then no line is added. */
  async sendChat(text: string): Promise<void> {
    const s = this.host.session();
    const clean = chatText(text);
    if (!s || !clean) return;
    const ts = this.deps.now();
    const id = newMessageId(ts);
    const sealed = await this.publish(s, { t: 'text', id, text: clean, ts });
    if (this.host.session() !== s) return;
    const name = ownName(s);
    this.add(line({ id, name, text: clean, ts, own: true }));
    // The stored copy never holds up the sender; a line the service missed only lacks in the history.
    this.deps.api.chatStore(s.code, s.roomToken, { id, ts, body: toBase64(sealed), name }).catch(() => {});
  }

  async playEffect(clipId: string): Promise<void> {
    const s = this.host.session();
    const clip = this.deps.sounds.findClip(clipId);
    if (!s || !clip) return;
    const now = this.deps.now();
    if (now - this.lastEffect < EFFECT_GAP_MS) return;
    this.lastEffect = now;
    await this.publish(s, { t: 'sfx', id: newMessageId(now), sfx: clipId, ts: now });
    if (this.host.session() === s) this.effectLine(clipId, ownName(s), clip.label);
  }

  async sendFile(file: OutgoingFile): Promise<SendFileResult> {
    const s = this.host.session();
    if (!s) return 'failed';
    if (file.size > FILE_SEND_MAX) return 'too_big';
    const ts = this.deps.now();
    const id = newMessageId(ts);
    const name = ownName(s);
    let added = false;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes.length > FILE_SEND_MAX) return 'too_big';
      const header: FileHeader = { id, name: file.name || DEFAULT_FILE_NAME, mime: file.type || DEFAULT_FILE_MIME, size: bytes.length, ts };
      const url = this.deps.urls.create(bytes, header.mime);
      // The sender sees the file at once, while it goes out.
      this.add(line({ id, name, ts, own: true, progress: 0, file: { ...header, bytes, url } }));
      added = true;
      const sealed = await sealFileFrame(s.chatKey, header, bytes);
      await s.room.localParticipant.sendFile(new File([sealed], id, { type: DEFAULT_FILE_MIME }), {
        topic: FILE_TOPIC,
        mimeType: DEFAULT_FILE_MIME,
        onProgress: (progress) => this.patch(id, (m) => ({ ...m, progress })),
      });
      this.patch(id, ({ progress: _, ...m }) => m);
      const meta = toBase64(await sealJson(s.chatKey, header));
      this.deps.api.chatUpload(s.code, s.roomToken, id, meta, name, sealed).catch((e: unknown) => console.warn('chat file store', e));
      return 'ok';
    } catch (e) {
      console.error('file send', e);
      if (added) this.remove(id);
      return 'failed';
    }
  }

  /** A message on the chat topic; one that does not open is dropped with a warning. */
  async received(payload: Uint8Array, from: { name?: string; identity?: string } | undefined): Promise<void> {
    const s = this.host.session();
    if (!s) return;
    let message: ChatWire | 'other' | null;
    try {
      message = readChatWire(await openJson(s.chatKey, new Uint8Array(payload)));
    } catch (e) {
      console.warn('chat decrypt failed', e);
      return;
    }
    if (message === null) console.warn('chat message malformed');
    if (message === null || message === 'other' || this.host.session() !== s) return;
    const name = from?.name || from?.identity || '?';
    if (message.t === 'text') this.add(line({ id: message.id, name, text: message.text, ts: message.ts }));
    else await this.effectReceived(s, message.sfx, name);
  }

  /** A file stream on the file topic, bounded while it is read. */
  async fileReceived(reader: Pick<ByteStreamReader, 'info' | typeof Symbol.asyncIterator>, identity: string): Promise<void> {
    const s = this.host.session();
    if (!s) return;
    const { id } = reader.info;
    const name = s.room.remoteParticipants.get(identity)?.name || identity;
    this.add(line({ id, name, ts: this.deps.now(), progress: 0 }));
    try {
      const announced = reader.info.size;
      if (announced !== undefined && announced > FILE_RECEIVE_MAX) throw new Error(`file too big: ${announced}`);
      const chunks: Uint8Array[] = [];
      let total = 0;
      for await (const chunk of reader) {
        total += chunk.length;
        if (total > FILE_RECEIVE_MAX) throw new Error(`file too big: >${FILE_RECEIVE_MAX}`);
        chunks.push(chunk);
      }
      const { header, bytes } = await openFileFrame(s.chatKey, joinBytes(chunks));
      if (this.host.session() !== s) return;
      const url = this.deps.urls.create(bytes, header.mime);
      this.patch(id, () => line({ id, name, ts: header.ts, file: { name: header.name, mime: header.mime, size: header.size, bytes, url } }));
    } catch (e) {
      console.warn('file receive failed', e);
      this.remove(id);
    }
  }

  /** The stored history goes in front of what arrived live meanwhile; lines already shown stay once. */
  async loadHistory({ room, token, chatKey, identity }: HistoryRequest): Promise<void> {
    let entries: unknown;
    try {
      entries = (await this.deps.api.chatHistory(room, token)).messages;
      if (!Array.isArray(entries)) throw new Error('chat history without messages');
    } catch (e) {
      console.warn('chat history', e);
      return;
    }
    const loaded: ChatMessage[] = [];
    for (const entry of entries) {
      const stored = await storedLine(entry, chatKey, identity);
      if (stored) loaded.push(stored);
    }
    if (this.host.session()?.code !== room) return;
    const shown = this.host.messages();
    const ids = new Set(shown.map((m) => m.id));
    this.host.setMessages([...loaded.filter((m) => !ids.has(m.id)), ...shown]);
  }

  /** Fetches the bytes of a stored file line. */
  async loadFile(id: string): Promise<void> {
    const s = this.host.session();
    const file = this.host.messages().find((m) => m.id === id)?.file;
    if (!s || !file || file.bytes || file.loading) return;
    const setFile = (change: (f: NonNullable<ChatMessage['file']>) => ChatMessage['file']) =>
      this.patch(id, (m) => (m.file ? { ...m, file: change(m.file) } : m));
    setFile((f) => ({ ...f, loading: true }));
    try {
      const frame = await this.deps.api.chatDownload(s.code, s.roomToken, id);
      const { header, bytes } = await openFileFrame(s.chatKey, frame);
      if (this.host.session() !== s) return;
      const url = this.deps.urls.create(bytes, header.mime);
      setFile(() => ({ name: header.name, mime: header.mime, size: header.size, bytes, url }));
    } catch (e) {
      console.warn('chat file', e);
      setFile((f) => ({ ...f, loading: false }));
    }
  }

  /** The object URLs of file lines that are about to go. */
  revokeUrls(messages: readonly ChatMessage[]): void {
    for (const m of messages) if (m.file?.url) this.deps.urls.revoke(m.file.url);
  }

  private async publish(s: ChatSession, message: ChatWire): Promise<Bytes> {
    const sealed = await sealJson(s.chatKey, message);
    await s.room.localParticipant.publishData(sealed, { reliable: true, topic: CHAT_TOPIC });
    return sealed;
  }

  /** A clip neither built in nor known for the room sends for the room's list once. */
  private async effectReceived(s: ChatSession, clipId: string, name: string): Promise<void> {
    let clip = this.deps.sounds.findClip(clipId);
    if (!clip) {
      try {
        const { sfx } = await this.deps.api.roomSfx(s.code);
        if (this.host.session() !== s) return;
        this.host.roomClips(Array.isArray(sfx) ? sfx.filter(isClip) : []);
      } catch {
        return;
      }
      clip = this.deps.sounds.findClip(clipId);
      if (!clip) return;
    }
    this.effectLine(clipId, name, clip.label);
  }

  private effectLine(clipId: string, name: string, label: string): void {
    if (!this.host.deafened()) this.deps.sounds.playClip(clipId);
    this.add(systemLine(name, `sfx ${label}`, this.deps.now()));
  }

  private add(message: ChatMessage): void {
    this.host.setMessages([...this.host.messages(), message]);
  }

  /** Lines are found by id, so several files on their way at once update their own lines. */
  private patch(id: string, change: (m: ChatMessage) => ChatMessage): void {
    const messages = this.host.messages();
    if (!messages.some((m) => m.id === id)) return;
    this.host.setMessages(messages.map((m) => (m.id === id ? change(m) : m)));
  }

  private remove(id: string): void {
    const messages = this.host.messages();
    this.revokeUrls(messages.filter((m) => m.id === id));
    this.host.setMessages(messages.filter((m) => m.id !== id));
  }
}

/** A line of the stored history, or null for an entry that does not open. */
async function storedLine(entry: unknown, chatKey: CryptoKey, identity: string): Promise<ChatMessage | null> {
  const e = entry as Partial<StoredChatEntry> | null;
  if (typeof e !== 'object' || e === null || typeof e.id !== 'string' || typeof e.payload !== 'string' || typeof e.ts !== 'number') return null;
  let opened: unknown;
  try {
    opened = await openJson(chatKey, fromBase64(e.payload));
  } catch {
    return null;
  }
  const fields = { id: e.id, name: (typeof e.from === 'string' && e.from) || '?', ts: e.ts, own: e.fromId === identity };
  if (e.kind === 'text') {
    const message = readChatWire(opened);
    return message !== null && message !== 'other' && message.t === 'text' ? line({ ...fields, text: message.text }) : null;
  }
  return isFileHeader(opened) ? line({ ...fields, file: { name: opened.name, mime: opened.mime, size: opened.size } }) : null;
}
