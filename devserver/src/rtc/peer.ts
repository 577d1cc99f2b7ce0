import {
  RTCPeerConnection,
  RTCRtpCodecParameters,
  useAudioLevelIndication,
  type MediaStreamTrack,
  type RTCRtpTransceiver,
  type RtpRouter,
} from 'werift';
import { DataOutbox, type Handed } from './dataOutbox.ts';
import { routeKeyframeRequestsByMedia } from './keyframeRouting.ts';
import { keepSectionsBundled } from './sdp.ts';
import { enlargeUdpReceiveBuffers } from './udpBuffers.ts';

/** The client's pre-negotiated data channels (ids fixed by the client). */
export const DATA_CHANNELS = {
  _reliable: { id: 100, ordered: true },
  _lossy: { id: 101, ordered: false, maxRetransmits: 0 },
} as const;
export type DataLabel = keyof typeof DATA_CHANNELS;

export interface PeerEvents {
  /** A local ICE candidate, as the JSON of an RTCIceCandidateInit. */
  candidate(json: string): void;
  /** The client started sending media on a section. */
  media(transceiver: RTCRtpTransceiver, track: MediaStreamTrack): void;
  data(label: DataLabel, bytes: Uint8Array): void;
  /** The transport failed or closed for good. */
  lost(): void;
}

function createConnection(): RTCPeerConnection {
  enlargeUdpReceiveBuffers();
  return new RTCPeerConnection({
    codecs: {
      audio: [
        new RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2, parameters: 'minptime=10;useinbandfec=1' }),
      ],
      video: [
        new RTCRtpCodecParameters({
          mimeType: 'video/VP8',
          clockRate: 90000,
          rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }],
        }),
      ],
    },
    // Publishers tell their audio level in each packet; active speakers come from it.
    headerExtensions: { audio: [useAudioLevelIndication()] },
    // Loopback only: this is a development tool and must not be reachable from the network.
    iceUseIpv6: false,
    iceInterfaceAddresses: { udp4: '127.0.0.1' },
    iceAdditionalHostAddresses: ['127.0.0.1'],
    // As servers do, it only answers the client's checks. A full agent also asks for consent itself
    // and gives the connection up when a few answers are late, which on a busy machine they are.
    iceLite: true,
  });
}

/** The server's end of one client's single peer connection: the client offers, this answers. */
export class PeerLink {
  private readonly pc = createConnection();
  private readonly outboxes = new Map<DataLabel, DataOutbox>();
  // Offers and their answers apply one after another.
  private offers: Promise<unknown> = Promise.resolve();
  private described!: () => void;
  // Candidates apply once the first offer is in, beside later offers.
  private candidates: Promise<unknown> = new Promise<void>((resolve) => (this.described = resolve));

  constructor(private readonly events: PeerEvents) {
    routeKeyframeRequestsByMedia((this.pc as unknown as { router: RtpRouter }).router);
    this.pc.onTransceiverAdded.subscribe((tr) => {
      // As answerer werift would recycle an inactive transceiver for a new section and lose the
      // client's mid; every section keeps its own.
      tr.usedForSender = true;
      tr.onTrack.subscribe((track) => events.media(tr, track));
    });
    this.pc.onIceCandidate.subscribe((c) => {
      if (c) events.candidate(JSON.stringify(c.toJSON()));
    });
    this.pc.connectionStateChange.subscribe((state) => {
      if (state === 'failed' || state === 'closed') events.lost();
    });
  }

  /**
   * Applies the client's offer and returns the answer. `bind` runs between the two, when the
   * offer's transceivers exist, to claim sections for sending.
   */
  answer(sdp: string, bind: () => void): Promise<string> {
    const run = async () => {
      await this.pc.setRemoteDescription({ type: 'offer', sdp });
      this.described();
      if (this.outboxes.size === 0 && this.pc.sctpTransport) this.openDataChannels();
      bind();
      await this.pc.setLocalDescription(await this.pc.createAnswer());
      return keepSectionsBundled(this.pc.localDescription!.sdp);
    };
    const result = this.offers.then(run);
    // werift starts its transports on every answer it gives. A second start while the first is
    // still under way fails the DTLS start and with it the whole connection, so the next offer
    // waits until the transport is up (or gone).
    this.offers = result.then(() => this.settled()).catch(() => undefined);
    return result;
  }

  addCandidate(init: { candidate?: string; sdpMid?: string; sdpMLineIndex?: number }): void {
    if (!init.candidate) return;
    this.candidates = this.candidates.then(() => this.pc.addIceCandidate(init as never)).catch(() => undefined);
  }

  /** Whether the reliable data channel was open and is no more. */
  dataLost(): boolean {
    const reliable = this.outboxes.get('_reliable');
    return reliable !== undefined && !reliable.open;
  }

  transceiver(mid: string): RTCRtpTransceiver | undefined {
    return this.pc.getTransceivers().find((t) => t.mid === mid);
  }

  /** Sends a message of sender `from` on a data channel, or says why it is dropped (see DataOutbox). */
  sendData(label: DataLabel, bytes: Uint8Array, from: string): Handed {
    return this.outboxes.get(label)?.push(Buffer.from(bytes), from) ?? 'not open';
  }

  private settled(): Promise<void> {
    const done = (state: string) => state === 'connected' || state === 'failed' || state === 'closed';
    if (done(this.pc.connectionState)) return Promise.resolve();
    return new Promise((resolve) => {
      const { unSubscribe } = this.pc.connectionStateChange.subscribe((state) => {
        if (!done(state)) return;
        unSubscribe();
        resolve();
      });
    });
  }

  async close(): Promise<void> {
    await this.pc.close().catch(() => undefined);
  }

  private openDataChannels(): void {
    for (const [label, opts] of Object.entries(DATA_CHANNELS) as [DataLabel, (typeof DATA_CHANNELS)[DataLabel]][]) {
      const dc = this.pc.createDataChannel(label, { negotiated: true, ...opts });
      dc.onMessage.subscribe((data) => {
        if (typeof data !== 'string') this.events.data(label, data);
      });
      const outbox = new DataOutbox(dc);
      // At werift's threshold of 0 this comes once the channel has sent all it was handed.
      dc.bufferedAmountLow.subscribe(() => outbox.drained());
      this.outboxes.set(label, outbox);
    }
  }
}
