import {
  AddTrackRequest,
  DisconnectReason,
  JoinResponse,
  LeaveRequest,
  LeaveRequest_Action,
  MediaSectionsRequirement,
  MuteTrackRequest,
  ParticipantInfo_State,
  Pong,
  ReconnectReason,
  ReconnectResponse,
  RequestResponse,
  RequestResponse_Reason,
  ServerInfo,
  ServerInfo_Edition,
  SessionDescription,
  TrackInfo,
  TrackPublishedResponse,
  TrackType,
  TrackUnpublishedResponse,
  TrickleRequest,
  SignalTarget,
  type JoinRequest,
  type UpdateParticipantMetadata,
} from '@livekit/protocol';
import type { MediaStreamTrack, RTCRtpTransceiver } from 'werift';
import type { WebSocket } from 'ws';
import type { RequestLog } from '../requestLog.ts';
import { routeData } from './dataRouting.ts';
import { TrackForwarder, type Downlink } from './forwarding.ts';
import { newId } from './ids.ts';
import { PeerLink, type DataLabel } from './peer.ts';
import { ParticipantState, type MediaKind, type RoomRegistry, type RoomState } from './roomState.ts';
import { describeOffer, type OfferedSection } from './sdp.ts';
import type { RoomClaims } from './tokens.ts';
import { decodeSignalRequest, encodeResponse, type RequestMessage, type ResponseMessage } from './wire.ts';

const SERVER_VERSION = '1.9.0';
// 18 and up: the client keeps its pre-negotiated data channels on the single peer connection.
const PROTOCOL_VERSION = 18;
const MAX_PUBLICATIONS = 8;
// What a session keeps for its client while the signal socket is gone; a client that misses more
// than this joins afresh.
const MAX_BACKLOG = 500;
// Browsers close with this when the page goes away: the client will not come back to resume.
const GOING_AWAY = 1001;
// Resume reasons of a client whose peer connection failed. While it was down both ends backed
// their data retransmissions off (to a minute between tries), so a resumed channel would hold
// chat for minutes: such a client joins afresh, on a new connection.
const TRANSPORT_FAILED: ReadonlySet<ReconnectReason> = new Set([ReconnectReason.RR_PUBLISHER_FAILED, ReconnectReason.RR_SUBSCRIBER_FAILED]);

export interface SessionTiming {
  /** Seconds between the client's pings. */
  pingInterval: number;
  /** Seconds of silence after which a client counts as gone. */
  pingTimeout: number;
}

export interface SessionContext {
  registry: RoomRegistry<Session>;
  log: RequestLog;
  timing: SessionTiming;
  audioLevel(room: RoomState<Session>, participantSid: string, dbov: number): void;
  /** The participant became a member of its room, and others see it. */
  admitted(session: Session): void;
  /** The participant left its room (once, and only after it was admitted). */
  departed(session: Session): void;
  ended(session: Session): void;
}

class MalformedSignal extends Error {}

interface Subscription {
  trackSid: string;
  forwarder: TrackForwarder;
  downlink: Downlink;
}

interface PendingSubscription {
  trackSid: string;
  kind: MediaKind;
  forwarder: TrackForwarder;
  publisherSid: string;
}

/** One client's connection to one room: its signalling socket, its peer connection and its media. */
export class Session {
  readonly participant: ParticipantState;
  readonly room: RoomState<Session>;
  private readonly peer: PeerLink;
  /** Own published tracks that carry media, by track sid. */
  private readonly forwarders = new Map<string, TrackForwarder>();
  /** Other participants' tracks this client receives, by track sid. */
  private readonly subscriptions = new Map<string, Subscription>();
  private pending: PendingSubscription[] = [];
  /**
   * Receiving sections of the client that ever carried a track. A section that carried one sender
   * does not carry another: the client's receiver keeps what it set up for the first (its
   * decryption among it), and a newcomer on the section of one who left was heard by nobody. The
   * client adds a section for each subscription anyway, so each takes one of its own.
   */
  private readonly boundSections = new Set<string>();
  private autoSubscribe = true;
  private lastHeard = Date.now();
  private readonly liveness: NodeJS.Timeout;
  private ended = false;
  private ws!: WebSocket;
  /** Messages for the client while its signal socket is gone, sent when it resumes. */
  private backlog: ResponseMessage[] = [];
  /** Receivers this participant's data is being dropped for. */
  private readonly droppingFor = new Set<string>();

  constructor(
    ws: WebSocket,
    claims: RoomClaims,
    private readonly ctx: SessionContext,
  ) {
    this.participant = new ParticipantState(claims);
    // The same identity joining again replaces the older connection.
    ctx.registry.get(claims.room)?.members.get(claims.identity)?.remove(DisconnectReason.DUPLICATE_IDENTITY);
    this.room = ctx.registry.open(claims.room);
    this.peer = new PeerLink({
      candidate: (json) =>
        this.send({ case: 'trickle', value: new TrickleRequest({ candidateInit: json, target: SignalTarget.PUBLISHER }) }),
      media: (tr, track) => this.onMedia(tr, track),
      data: (label, bytes) => this.onData(label, bytes),
      lost: () => this.lose('its peer connection ended'),
    });
    this.attach(ws);
    this.liveness = setInterval(() => {
      if (Date.now() - this.lastHeard > ctx.timing.pingTimeout * 1000) this.lose(`it sent nothing for ${ctx.timing.pingTimeout} s`);
    }, ctx.timing.pingInterval * 1000);
  }

  get identity(): string {
    return this.participant.identity;
  }

  /** Whether a resume request from this token and join request is for this session. */
  resumableBy(claims: RoomClaims, join: JoinRequest): boolean {
    return !this.ended && join.participantSid === this.participant.sid && claims.identity === this.identity;
  }

  /**
   * The client lost its signal socket and comes back on a new one: it keeps its place in the room,
   * its tracks and its subscriptions. A client whose peer connection failed, or whose data channel
   * here is gone, cannot carry on: the session ends, and false says the client must join afresh.
   */
  resume(ws: WebSocket, reason: ReconnectReason): boolean {
    const broken = TRANSPORT_FAILED.has(reason) ? `its peer connection failed (${ReconnectReason[reason]})` : this.peer.dataLost() && 'its data channel is closed';
    if (broken) {
      this.lose(`it asked to resume, but ${broken}`);
      return false;
    }
    const old = this.ws;
    this.attach(ws);
    if (old.readyState === old.OPEN) old.close(1000);
    this.lastHeard = Date.now();
    console.warn(`room server: ${this.identity} resumed its session`);
    this.send({ case: 'reconnect', value: new ReconnectResponse({ serverInfo: serverInfo() }) });
    const missed = this.backlog;
    this.backlog = [];
    for (const m of missed) this.send(m);
    return true;
  }

  /** Admits the participant: answers the join, tells the room, and starts its media. */
  start(join: JoinRequest): void {
    const others = this.visibleOthers();
    this.room.members.set(this.identity, this);
    this.ctx.admitted(this);
    this.autoSubscribe = join.connectionSettings?.autoSubscribe ?? true;
    this.send({
      case: 'join',
      value: new JoinResponse({
        room: this.room.info(),
        participant: this.participant.info(),
        otherParticipants: others.map((o) => o.participant.info()),
        serverVersion: SERVER_VERSION,
        serverRegion: 'local',
        subscriberPrimary: false,
        pingInterval: this.ctx.timing.pingInterval,
        pingTimeout: this.ctx.timing.pingTimeout,
        serverInfo: serverInfo(),
      }),
    });
    this.room.announce(this.participant, this);
    for (const req of join.addTrackRequests) this.addTrack(req);
    const offer = join.publisherOffer;
    if (offer) this.guarded(() => this.onOffer(offer));
    for (const o of others) for (const [sid, f] of o.forwarders) this.subscribeTo(o, sid, f);
  }

  send(message: ResponseMessage): void {
    if (this.ws.readyState === this.ws.OPEN) this.ws.send(encodeResponse(message));
    else if (!this.ended && this.backlog.push(message) > MAX_BACKLOG) this.lose('it missed too much while away');
  }

  /** Takes `ws` as the client's signal socket; events of an earlier one change nothing. */
  private attach(ws: WebSocket): void {
    this.ws = ws;
    const current = () => this.ws === ws;
    ws.on('message', (data, isBinary) => {
      if (current()) this.onMessage(data as Buffer, isBinary);
    });
    ws.on('close', (code) => {
      if (!current() || this.ended) return;
      if (code === GOING_AWAY) return this.lose(`its signal socket closed (${code}): the page went away`);
      // A client whose connection broke comes back with a resume request; until then it stays.
      console.warn(`room server: ${this.identity}: its signal socket closed (${code}) without a leave; it may resume within ${this.ctx.timing.pingTimeout} s`);
    });
    ws.on('error', () => {
      if (current()) this.end();
    });
  }

  /** Server-initiated removal: the client is told why and does not reconnect. */
  remove(reason: DisconnectReason): void {
    this.send({
      case: 'leave',
      value: new LeaveRequest({ canReconnect: false, reason, action: LeaveRequest_Action.DISCONNECT }),
    });
    this.end(1000);
  }

  /** Applies a change made by the server side and tells everyone, the participant included. */
  update(change: { metadata?: string; name?: string; attributes?: Record<string, string> }): void {
    if (change.metadata !== undefined) this.participant.metadata = change.metadata;
    if (change.name !== undefined) this.participant.name = change.name;
    if (change.attributes) this.participant.attributes = { ...this.participant.attributes, ...change.attributes };
    this.participant.changed();
    this.room.announce(this.participant);
  }

  setPermission(change: { canPublish?: boolean; canPublishData?: boolean; canSubscribe?: boolean }): void {
    Object.assign(this.participant.permission, change);
    if (change.canPublish === false) {
      // Like LiveKit: taking the right to publish takes the published tracks too.
      for (const sid of [...this.participant.publications.keys()]) {
        this.unpublish(sid);
        this.send({ case: 'trackUnpublished', value: new TrackUnpublishedResponse({ trackSid: sid }) });
      }
    }
    this.participant.changed();
    this.room.announce(this.participant);
  }

  /** Server-side mute: the client mutes its own track and confirms with a mute request. */
  muteTrack(trackSid: string, muted: boolean): boolean {
    if (!this.participant.publications.has(trackSid)) return false;
    this.send({ case: 'mute', value: new MuteTrackRequest({ sid: trackSid, muted }) });
    this.setMuted(trackSid, muted);
    return true;
  }

  /** Ends a session that did not leave, and says why: it explains most failures of a room test. */
  private lose(why: string): void {
    if (this.ended) return;
    console.warn(`room server: ${this.identity}: ${why}; the session ends`);
    this.end();
  }

  /** Ends the session once: leaves the room, stops forwarding both ways, closes socket and peer. */
  end(closeCode = 1000): void {
    if (this.ended) return;
    this.ended = true;
    clearInterval(this.liveness);
    if (this.room.members.get(this.identity) === this) {
      this.room.members.delete(this.identity);
      for (const sid of [...this.participant.publications.keys()]) this.unpublish(sid, false);
      this.participant.state = ParticipantInfo_State.DISCONNECTED;
      this.participant.changed();
      this.room.announce(this.participant);
      this.ctx.departed(this);
    }
    this.ctx.registry.closeIfEmpty(this.room);
    for (const s of this.subscriptions.values()) s.forwarder.detach(s.downlink);
    this.subscriptions.clear();
    this.pending = [];
    this.backlog = [];
    if (this.ws.readyState === this.ws.OPEN || this.ws.readyState === this.ws.CONNECTING) this.ws.close(closeCode);
    void this.peer.close();
    this.ctx.ended(this);
  }

  /** A published track of another participant: receive it when this client subscribes to everything. */
  subscribeTo(publisher: Session, trackSid: string, forwarder: TrackForwarder): void {
    if (!this.autoSubscribe || !this.participant.permission.canSubscribe || publisher === this) return;
    if (this.subscriptions.has(trackSid) || this.pending.some((p) => p.trackSid === trackSid)) return;
    const kind = forwarder.track.kind as MediaKind;
    this.pending.push({ trackSid, kind, forwarder, publisherSid: publisher.participant.sid });
    // The client adds a receiving section and offers again; the answer binds it (bindSubscriptions).
    this.send({
      case: 'mediaSectionsRequirement',
      value: new MediaSectionsRequirement({ numAudios: kind === 'audio' ? 1 : 0, numVideos: kind === 'video' ? 1 : 0 }),
    });
  }

  /** A track of another participant went away. */
  unsubscribe(trackSid: string): void {
    this.pending = this.pending.filter((p) => p.trackSid !== trackSid);
    const s = this.subscriptions.get(trackSid);
    if (!s) return;
    s.forwarder.detach(s.downlink);
    this.subscriptions.delete(trackSid);
  }

  private visibleOthers(): Session[] {
    return this.room.others(this).filter((o) => !o.participant.permission.hidden);
  }

  private onMessage(data: Buffer, isBinary: boolean): void {
    this.lastHeard = Date.now();
    const req = isBinary ? decodeSignalRequest(new Uint8Array(data)) : { ok: false as const, error: 'text frame' };
    if (!req.ok) return this.refuse(req.error);
    const message = req.value.message;
    if (message.case === undefined) return;
    if (message.case !== 'ping' && message.case !== 'pingReq') this.record('SIGNAL', req.value.toJsonString());
    this.guarded(() => this.dispatch(message));
  }

  private guarded(handle: () => void): void {
    try {
      handle();
    } catch (e) {
      if (!(e instanceof MalformedSignal)) throw e;
      this.refuse(e.message);
    }
  }

  /** A client that sends what does not parse loses its own connection, nobody else's. */
  private refuse(why: string): void {
    console.warn(`room server: closing ${this.identity}: ${why}`);
    this.end(1003);
  }

  private dispatch(message: RequestMessage): void {
    switch (message.case) {
      case 'offer':
        return this.onOffer(message.value);
      case 'trickle':
        return this.onTrickle(message.value);
      case 'addTrack':
        return this.addTrack(message.value);
      case 'mute':
        return this.setMuted(message.value.sid, message.value.muted);
      case 'updateMetadata':
        return this.onUpdateMetadata(message.value);
      case 'leave':
        return this.end();
      case 'ping':
        return this.send({ case: 'pong', value: BigInt(Date.now()) });
      case 'pingReq':
        return this.send({
          case: 'pongResp',
          value: new Pong({ lastPingTimestamp: message.value.timestamp, timestamp: BigInt(Date.now()) }),
        });
      default:
        // Layers, subscription settings and the like change nothing in a forward-everything server.
        return;
    }
  }

  private onTrickle(req: TrickleRequest): void {
    let init: unknown;
    try {
      init = JSON.parse(req.candidateInit);
    } catch {
      throw new MalformedSignal('trickle candidate is not JSON');
    }
    if (typeof init !== 'object' || init === null) throw new MalformedSignal('trickle candidate is not an object');
    this.peer.addCandidate(init as { candidate?: string });
  }

  private addTrack(req: AddTrackRequest): void {
    const p = this.participant;
    if (!p.permission.canPublish || p.publications.size >= MAX_PUBLICATIONS) return;
    if ([...p.publications.values()].some((x) => x.cid === req.cid)) return;
    const kind: MediaKind = req.type === TrackType.AUDIO ? 'audio' : 'video';
    const info = new TrackInfo({
      sid: newId('TR_'),
      type: req.type,
      name: req.name,
      source: req.source,
      muted: req.muted,
      width: req.width,
      height: req.height,
      simulcast: false,
      mimeType: kind === 'audio' ? 'audio/opus' : 'video/VP8',
      disableDtx: req.disableDtx,
      stereo: req.stereo,
      encryption: req.encryption,
      stream: req.stream,
      audioFeatures: req.audioFeatures,
    });
    p.publications.set(info.sid, { info, cid: req.cid, kind, mid: null });
    this.send({ case: 'trackPublished', value: new TrackPublishedResponse({ cid: req.cid, track: info }) });
  }

  private setMuted(trackSid: string, muted: boolean): void {
    const pub = this.participant.publications.get(trackSid);
    if (!pub || pub.info.muted === muted) return;
    pub.info.muted = muted;
    this.participant.changed();
    this.room.announce(this.participant);
  }

  private onUpdateMetadata(req: UpdateParticipantMetadata): void {
    const allowed = this.participant.permission.canUpdateMetadata;
    if (allowed) {
      this.update({
        metadata: req.metadata || undefined,
        name: req.name || undefined,
        attributes: Object.keys(req.attributes).length ? req.attributes : undefined,
      });
    }
    if (req.requestId) {
      this.send({
        case: 'requestResponse',
        value: new RequestResponse({
          requestId: req.requestId,
          reason: allowed ? RequestResponse_Reason.OK : RequestResponse_Reason.NOT_ALLOWED,
          message: allowed ? '' : 'not allowed to update own metadata',
        }),
      });
    }
  }

  private onOffer(offer: SessionDescription): void {
    const sections = describeOffer(offer.sdp);
    if (!sections.ok) throw new MalformedSignal(sections.error);
    const changed = this.matchPublications(sections.value);
    this.peer
      .answer(offer.sdp, () => this.bindSubscriptions(sections.value))
      .then((sdp) => {
        const midToTrackId: Record<string, string> = {};
        for (const s of this.subscriptions.values()) midToTrackId[s.downlink.mid] = s.trackSid;
        this.send({ case: 'answer', value: new SessionDescription({ type: 'answer', sdp, id: offer.id, midToTrackId }) });
        if (changed) {
          this.participant.changed();
          this.room.announce(this.participant);
        }
      })
      .catch((e: unknown) => this.refuse(`offer failed: ${e instanceof Error ? e.message : String(e)}`));
  }

  /**
   * Ties announced tracks to the sections that now carry them (by the client track id), and
   * unpublishes tracks whose section stopped sending. Returns whether anything changed.
   */
  private matchPublications(sections: OfferedSection[]): boolean {
    let changed = false;
    const pubs = [...this.participant.publications.values()];
    for (const pub of pubs.filter((x) => x.mid !== null)) {
      if (!sections.some((s) => s.mid === pub.mid && s.sending)) {
        this.unpublish(pub.info.sid, false);
        changed = true;
      }
    }
    const taken = new Set(pubs.map((x) => x.mid));
    for (const s of sections.filter((x) => x.sending && x.kind !== 'application' && !taken.has(x.mid))) {
      const unbound = pubs.filter((x) => x.mid === null && x.kind === s.kind);
      const pub = unbound.find((x) => x.cid === s.trackId) ?? unbound[0];
      if (!pub) continue;
      pub.mid = s.mid;
      pub.info.mid = s.mid;
      changed = true;
    }
    return changed;
  }

  /** Claims one receiving section of the offer that never carried a track for each waiting subscription. */
  private bindSubscriptions(sections: OfferedSection[]): void {
    const waiting = this.pending;
    this.pending = [];
    for (const want of waiting) {
      const section = sections.find((s) => s.kind === want.kind && !s.sending && !this.boundSections.has(s.mid));
      const tr = section && this.peer.transceiver(section.mid);
      if (!section || !tr) {
        this.pending.push(want);
        continue;
      }
      this.boundSections.add(section.mid);
      tr.setDirection('sendonly');
      // The client reads "participant sid|track sid" from the stream id.
      tr.sender.streamId = `${want.publisherSid}|${want.trackSid}`;
      (tr.sender as { trackId: string }).trackId = want.trackSid;
      this.subscriptions.set(want.trackSid, { trackSid: want.trackSid, forwarder: want.forwarder, downlink: want.forwarder.attach(tr) });
    }
  }

  private onMedia(tr: RTCRtpTransceiver, track: MediaStreamTrack): void {
    const pub = [...this.participant.publications.values()].find((p) => p.mid === tr.mid);
    if (!pub || this.forwarders.has(pub.info.sid)) return;
    const sid = this.participant.sid;
    const forwarder = new TrackForwarder(track, tr.receiver, (dbov) => this.ctx.audioLevel(this.room, sid, dbov));
    this.forwarders.set(pub.info.sid, forwarder);
    for (const o of this.room.others(this)) o.subscribeTo(this, pub.info.sid, forwarder);
  }

  private unpublish(trackSid: string, announce = true): void {
    if (!this.participant.publications.has(trackSid)) return;
    this.participant.publications.delete(trackSid);
    const forwarder = this.forwarders.get(trackSid);
    this.forwarders.delete(trackSid);
    for (const o of this.room.others(this)) o.unsubscribe(trackSid);
    forwarder?.stop();
    if (announce) {
      this.participant.changed();
      this.room.announce(this.participant);
    }
  }

  private onData(label: DataLabel, bytes: Uint8Array): void {
    const p = this.participant;
    const sender = { identity: p.identity, sid: p.sid, canPublishData: p.permission.canPublishData };
    const routed = routeData(bytes, sender, [...this.room.members.keys()]);
    if (!routed.ok) return;
    this.record('DATA', routed.value.decoded.toJsonString());
    for (const id of routed.value.to) {
      const member = this.room.members.get(id);
      if (!member?.participant.permission.canSubscribe) continue;
      const handed = member.peer.sendData(label, routed.value.packet, p.identity);
      // One warning for each flood: it ends with the first message that goes out again.
      if (handed === 'queued') this.droppingFor.delete(id);
      else if (handed === 'over share' && !this.droppingFor.has(id)) {
        this.droppingFor.add(id);
        console.warn(`room server: ${p.identity}: its data for ${id} is dropped until ${id}'s channel takes in what waits of it`);
      }
    }
  }

  private record(method: 'SIGNAL' | 'DATA', body: string): void {
    this.ctx.log.add({
      method,
      path: '/rtc/v1',
      query: `?room=${encodeURIComponent(this.room.name)}&identity=${encodeURIComponent(this.identity)}`,
      headers: {},
      body,
      at: Date.now(),
    });
  }
}

function serverInfo(): ServerInfo {
  return new ServerInfo({
    edition: ServerInfo_Edition.Standard,
    version: SERVER_VERSION,
    protocol: PROTOCOL_VERSION,
    region: 'local',
    nodeId: 'devserver',
  });
}
