import type { ByteStreamReader } from 'livekit-client';
import type { RoomApi, SfxClip, StoredChatEntry } from '../../api/roomApi';
import { fromBase64, toBase64 } from '../../crypto/base64';
import type { Bytes } from '../../crypto/bytes';
import { isFileHeader, joinBytes, openFileFrame, sealFileFrame, type FileHeader } from '../../crypto/fileFrame';
import { openJson, sealJson } from '../../crypto/seal';
import { objectUrlType, plausibleTime, receivedText, storedTime } from './chatLimits';
import { ChatLog, type LineOwner, type NewLine } from './chatLog';
import { chatText, readChatWire, type ChatWire } from './chatWire';
import {
  CHAT_TOPIC, DEFAULT_FILE_MIME, DEFAULT_FILE_NAME, EFFECT_GAP_MS, FILE_BYTES_IN_FLIGHT_MAX, FILE_QUIET_MS, FILE_RECEIVE_DEADLINE_MS,
  FILE_RECEIVE_MAX, FILE_SEND_MAX, FILE_STREAMS_MAX, FILE_STREAMS_PER_SENDER, FILE_TOPIC, PEER_MESSAGE_BURST, PEER_MESSAGES_PER_SECOND,
} from '../constants';
import { newMessageId, systemLine, type ChatMessage } from './messages';
import type { LiveRoom } from '../roomTypes';
import { isClip } from '../connection/tokenReply';
import { SenderBudget } from '../senderBudget';

/** What chat needs of the current join; absent without a room. */
export interface ChatSession {
  room: Pick<LiveRoom, 'localParticipant' | 'remoteParticipants'>;
  /** The room code, which is also the room's name. */
  code: string;
  chatKey: CryptoKey;
  roomToken: string;
}

export interface ObjectUrls {
  /** Given only types that are safe to open in the app's origin. */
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
const line = (fields: Pick<ChatMessage, 'id' | 'name' | 'ts'> & Partial<NewLine>): NewLine =>
  ({ text: '', own: false, system: false, ...fields });
/** The own lines and the system lines have no sender to tell apart. */
const OWN: LineOwner = null;
/** A message that came without a participant still has one owner, which no identity can be. */
const senderOf = (from: { identity?: string } | undefined): string => from?.identity ?? '';

/** What one room's peers have spent of what a receiver does for them. */
interface PeerBudget {
  code: string;
  /** The time of the last effect played, by sender. */
  lastEffect: Map<string, number>;
  /** Clip ids already asked of the service. */
  clipsAsked: Set<string>;
  /** Chat messages each sender may still have opened. */
  messages: SenderBudget;
  /** The file streams being received: how many of each sender, and the bytes of all held so far. */
  files: { bySender: Map<string, number>; streams: number; bytes: number };
}

/** Room chat, files and effect messages, sealed with the room's chat key end to end. */
export class RoomChat {
  /** The time of the last effect sent, for the whole life of the controller. */
  private lastEffect = -Infinity;
  private budget: PeerBudget = this.freshBudget('');
  private readonly log: ChatLog;
  /** The last incoming chat message to take effect. */
  private inbound: Promise<void> = Promise.resolve();

  constructor(
    private readonly host: ChatHost,
    private readonly deps: ChatDeps,
  ) {
    this.log = new ChatLog({
      messages: () => host.messages(),
      setMessages: (messages) => host.setMessages(messages),
      dropped: (lines) => this.revokeUrls(lines),
    });
  }

  /** A line of the controller's own (a member came or went, the message of the day). */
  addSystemLine(subject: string, event: string): void {
    this.log.append(systemLine(subject, event, this.deps.now()), OWN);
  }

  /** Empties the chat and revokes its object URLs, as each join and leave does. */
  clear(): void {
    this.log.clear();
  }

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
    this.log.append(line({ id, name, text: clean, ts, own: true }), OWN);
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
      const url = this.objectUrl(bytes, header.mime);
      // The sender sees the file at once, while it goes out.
      added = this.log.append(line({ id, name, ts, own: true, progress: 0, file: { ...header, bytes, url } }), OWN);
      if (!added) this.deps.urls.revoke(url);
      const sealed = await sealFileFrame(s.chatKey, header, bytes);
      await s.room.localParticipant.sendFile(new File([sealed], id, { type: DEFAULT_FILE_MIME }), {
        topic: FILE_TOPIC,
        mimeType: DEFAULT_FILE_MIME,
        onProgress: (progress) => this.log.update(id, OWN, (m) => ({ ...m, progress })),
      });
      this.log.update(id, OWN, ({ progress: _, ...m }) => m);
      const meta = toBase64(await sealJson(s.chatKey, header));
      this.deps.api.chatUpload(s.code, s.roomToken, id, meta, name, sealed).catch((e: unknown) => console.warn('chat file store', e));
      return 'ok';
    } catch (e) {
      console.error('file send', e);
      if (added) this.log.remove(id, OWN);
      return 'failed';
    }
  }

  /**
   * A message on the chat topic; one that does not open is dropped with a warning.
   * Messages open side by side but take effect in the order they arrived; an effect's fetch of
   * the room's clips holds up no later line.
   */
  received(payload: Uint8Array, from: { name?: string; identity?: string } | undefined): Promise<void> {
    const s = this.host.session();
    if (!s || !this.takeMessage(s, senderOf(from))) return Promise.resolve();
    const opened = openJson(s.chatKey, new Uint8Array(payload)).then(readChatWire, (e: unknown) => {
      console.warn('chat decrypt failed', e);
      return undefined;
    });
    let effect: Promise<void> | undefined;
    const applied = this.inbound.then(async () => {
      effect = this.apply(s, await opened, from);
    });
    this.inbound = applied.catch(() => {});
    return applied.then(() => effect);
  }

  /** Gives the effect's work when the message is one. */
  private apply(s: ChatSession, message: ChatWire | 'other' | null | undefined, from: { name?: string; identity?: string } | undefined): Promise<void> | undefined {
    if (message === null) console.warn('chat message malformed');
    if (!message || message === 'other' || this.host.session() !== s) return;
    const name = from?.name || from?.identity || '?';
    const sender = senderOf(from);
    if (message.t === 'sfx') return this.effectReceived(s, message.sfx, name, sender);
    const now = this.deps.now();
    // A sender's repeat of its own id adds nothing; the id of someone else's line makes a line of the sender's own.
    this.log.append(line({ id: message.id, name, text: receivedText(message.text), ts: plausibleTime(message.ts, now) }), sender);
    return undefined;
  }

  /**
   * A file stream on the file topic, bounded while it is read: in size, in time, and in how many
   * streams one sender and all of them may have coming at once.
   */
  async fileReceived(reader: Pick<ByteStreamReader, 'info' | typeof Symbol.asyncIterator>, identity: string): Promise<void> {
    const s = this.host.session();
    if (!s) return;
    const { id } = reader.info;
    const files = this.budgetOf(s).files;
    const ofSender = files.bySender.get(identity) ?? 0;
    if (ofSender >= FILE_STREAMS_PER_SENDER || files.streams >= FILE_STREAMS_MAX) {
      console.warn('file receive refused', new Error(`too many files coming (${identity})`));
      void Promise.resolve(reader[Symbol.asyncIterator]().return?.()).catch(() => {});
      return;
    }
    const name = s.room.remoteParticipants.get(identity)?.name || identity;
    if (!this.log.append(line({ id, name, ts: this.deps.now(), progress: 0 }), identity)) {
      console.warn('file receive failed', new Error(`line id in use: ${id}`));
      return;
    }
    files.bySender.set(identity, ofSender + 1);
    files.streams++;
    let total = 0;
    try {
      const announced = reader.info.size;
      if (announced !== undefined && announced > FILE_RECEIVE_MAX) throw new Error(`file too big: ${announced}`);
      const chunks: Uint8Array[] = [];
      for await (const chunk of boundedChunks(reader, FILE_QUIET_MS, FILE_RECEIVE_DEADLINE_MS)) {
        total += chunk.length;
        files.bytes += chunk.length;
        if (total > FILE_RECEIVE_MAX) throw new Error(`file too big: >${FILE_RECEIVE_MAX}`);
        if (files.bytes > FILE_BYTES_IN_FLIGHT_MAX) throw new Error(`files coming hold more than ${FILE_BYTES_IN_FLIGHT_MAX} bytes`);
        chunks.push(chunk);
      }
      const { header, bytes } = await openFileFrame(s.chatKey, joinBytes(chunks));
      // The line may have left meanwhile: the room, or the bound of the chat.
      if (this.host.session() !== s || !this.log.has(id, identity)) return;
      // The size shown is that of the bytes that came, whatever the header claims.
      const file = { name: header.name, mime: header.mime, size: bytes.length, bytes, url: this.objectUrl(bytes, header.mime) };
      this.log.update(id, identity, () => line({ id, name, ts: plausibleTime(header.ts, this.deps.now()), file }));
    } catch (e) {
      console.warn('file receive failed', e);
      this.log.remove(id, identity);
      // A sender that stopped half-way is told apart from a refused file: the person waited for it.
      if (e instanceof StoppedStreamError && this.host.session() === s) this.addSystemLine(name, 'filequiet');
    } finally {
      files.bytes -= total;
      files.streams--;
      const left = (files.bySender.get(identity) ?? 1) - 1;
      if (left > 0) files.bySender.set(identity, left);
      else files.bySender.delete(identity);
    }
  }

  /**
   * The stored history goes in front of what arrived live meanwhile. A stored line and a live one
   * are one line only when they have the same sender and id: nobody's live line hides another's stored one.
   */
  async loadHistory({ room, token, chatKey, identity }: HistoryRequest): Promise<void> {
    let entries: unknown;
    try {
      entries = (await this.deps.api.chatHistory(room, token)).messages;
      if (!Array.isArray(entries)) throw new Error('chat history without messages');
    } catch (e) {
      console.warn('chat history', e);
      return;
    }
    const loaded: Array<{ line: NewLine; owner: LineOwner }> = [];
    for (const entry of entries) {
      const stored = await storedLine(entry, chatKey, identity, this.deps.now());
      if (stored) loaded.push(stored);
    }
    if (this.host.session()?.code !== room) return;
    this.log.prepend(loaded);
  }

  /** Fetches the bytes of a stored file line, named by its key. */
  async loadFile(key: string): Promise<void> {
    const s = this.host.session();
    const held = this.log.byKey(key);
    const file = held?.line.file;
    if (!s || !held || !file || file.bytes || file.loading) return;
    const { line: { id }, owner } = held;
    const setFile = (change: (f: NonNullable<ChatMessage['file']>) => ChatMessage['file']) =>
      this.log.update(id, owner, (m) => (m.file ? { ...m, file: change(m.file) } : m));
    setFile((f) => ({ ...f, loading: true }));
    try {
      const frame = await this.deps.api.chatDownload(s.code, s.roomToken, id);
      const { header, bytes } = await openFileFrame(s.chatKey, frame);
      if (this.host.session() !== s || !this.log.has(id, owner)) return;
      const url = this.objectUrl(bytes, header.mime);
      setFile(() => ({ name: header.name, mime: header.mime, size: bytes.length, bytes, url }));
    } catch (e) {
      console.warn('chat file', e);
      setFile((f) => ({ ...f, loading: false }));
    }
  }

  /** The object URLs of file lines that are about to go. */
  private revokeUrls(messages: readonly ChatMessage[]): void {
    for (const m of messages) if (m.file?.url) this.deps.urls.revoke(m.file.url);
  }

  /** The file keeps its own type for display; the URL gets one that cannot run in the app's origin. */
  private objectUrl(bytes: Bytes, mime: string): string {
    return this.deps.urls.create(bytes, objectUrlType(mime));
  }

  private async publish(s: ChatSession, message: ChatWire): Promise<Bytes> {
    const sealed = await sealJson(s.chatKey, message);
    await s.room.localParticipant.publishData(sealed, { reliable: true, topic: CHAT_TOPIC });
    return sealed;
  }

  /** The budget of the current room; a new room starts with none spent. */
  private budgetOf(s: ChatSession): PeerBudget {
    if (this.budget.code !== s.code) this.budget = this.freshBudget(s.code);
    return this.budget;
  }

  /**
   * Whether the sender's message may be opened: a sender who keeps sending faster than the budget
   * refills has the rest dropped, so that no peer can keep a receiver's page busy with its chat.
   */
  private takeMessage(s: ChatSession, sender: string): boolean {
    return this.budgetOf(s).messages.take(sender);
  }

  private freshBudget(code: string): PeerBudget {
    const messages = new SenderBudget({ burst: PEER_MESSAGE_BURST, perSecond: PEER_MESSAGES_PER_SECOND }, () => this.deps.now(), (sender) =>
      console.warn('chat flood', new Error(`messages of ${sender} dropped`)),
    );
    return { code, lastEffect: new Map(), clipsAsked: new Set(), messages, files: { bySender: new Map(), streams: 0, bytes: 0 } };
  }

  /**
   * One effect per sender per gap, as sending allows. A clip neither built in nor known for the
   * room sends for the room's list, once per clip id and room: that is how a member learns of
   * clips uploaded after the join, and no flood of made-up ids makes more requests.
   */
  private async effectReceived(s: ChatSession, clipId: string, name: string, sender: string): Promise<void> {
    const budget = this.budgetOf(s);
    const now = this.deps.now();
    if (now - (budget.lastEffect.get(sender) ?? -Infinity) < EFFECT_GAP_MS) return;
    budget.lastEffect.set(sender, now);
    let clip = this.deps.sounds.findClip(clipId);
    if (!clip) {
      if (budget.clipsAsked.has(clipId)) return;
      budget.clipsAsked.add(clipId);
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
    this.addSystemLine(name, `sfx ${label}`);
  }
}

/** A line of the stored history and its owner, or null for an entry that does not open. */
async function storedLine(entry: unknown, chatKey: CryptoKey, identity: string, now: number): Promise<{ line: NewLine; owner: LineOwner } | null> {
  const e = entry as Partial<StoredChatEntry> | null;
  if (typeof e !== 'object' || e === null || typeof e.id !== 'string' || typeof e.payload !== 'string' || typeof e.ts !== 'number') return null;
  let opened: unknown;
  try {
    opened = await openJson(chatKey, fromBase64(e.payload));
  } catch {
    return null;
  }
  const own = e.fromId === identity;
  const owner = own ? OWN : typeof e.fromId === 'string' ? e.fromId : '';
  const fields = { id: e.id, name: (typeof e.from === 'string' && e.from) || '?', ts: storedTime(e.ts, now), own };
  if (e.kind === 'text') {
    const message = readChatWire(opened);
    if (message === null || message === 'other' || message.t !== 'text') return null;
    return { line: line({ ...fields, text: receivedText(message.text) }), owner };
  }
  if (!isFileHeader(opened)) return null;
  const { name, mime, size } = opened;
  return { line: line({ ...fields, file: { name, mime, ...(plausibleSize(size) ? { size } : {}) } }), owner };
}

/** A size a file of the chat can have; the header of a stored file only claims it. */
const plausibleSize = (size: unknown): size is number => Number.isSafeInteger(size) && (size as number) >= 0 && (size as number) <= FILE_SEND_MAX;

/** A sender stopped sending a file: nothing came for a while, or it was not done in time. */
class StoppedStreamError extends Error {}

/**
 * The chunks of `stream`, failing when none has come for `quietMs` or the last has not come
 * `totalMs` after the start; the stream is then let go.
 */
async function* boundedChunks(stream: AsyncIterable<Uint8Array>, quietMs: number, totalMs: number): AsyncGenerator<Uint8Array> {
  const chunks = stream[Symbol.asyncIterator]();
  let ended = false;
  let overall: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    overall = setTimeout(() => reject(new StoppedStreamError(`file stream not done in ${totalMs} ms`)), totalMs);
  });
  late.catch(() => {});
  try {
    for (;;) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const quiet = new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new StoppedStreamError(`file stream quiet for ${quietMs} ms`)), quietMs);
      });
      let next: IteratorResult<Uint8Array>;
      try {
        next = await Promise.race([chunks.next(), quiet, late]);
      } finally {
        clearTimeout(timer);
      }
      if (next.done) {
        ended = true;
        return;
      }
      yield next.value;
    }
  } finally {
    clearTimeout(overall);
    // Given up early (quiet, late, too big): the stream is let go without waiting on it.
    if (!ended) void Promise.resolve(chunks.return?.()).catch(() => {});
  }
}
