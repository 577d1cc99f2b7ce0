import type { MediaStreamTrack, RTCRtpReceiver, RTCRtpTransceiver, RtpPacket } from 'werift';

const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';
// A burst of subscribers joining must not make the publisher send a keyframe for each of them.
const KEYFRAME_REQUEST_GAP_MS = 300;

/** One subscriber's sending section for a forwarded track. */
export class Downlink {
  private started = false;
  private readonly pliSubscription: { unSubscribe: () => void };

  constructor(
    readonly transceiver: RTCRtpTransceiver,
    private readonly onKeyframeWanted: () => void,
  ) {
    this.pliSubscription = transceiver.sender.onPictureLossIndication.subscribe(onKeyframeWanted);
  }

  get mid(): string {
    return this.transceiver.mid ?? '';
  }

  send(raw: Buffer): void {
    const sender = this.transceiver.sender;
    if (sender.dtlsTransport?.state !== 'connected') return;
    if (!this.started) {
      // The first packets that really leave: a video subscriber needs a keyframe to show anything.
      this.started = true;
      this.onKeyframeWanted();
    }
    // sendRtp rewrites the header it is given; each subscriber parses its own copy of the bytes.
    sender.sendRtp(raw).catch(() => undefined);
  }

  stop(): void {
    this.pliSubscription.unSubscribe();
    this.transceiver.setDirection('inactive');
  }
}

/** Copies one published track's RTP to its subscribers; encrypted payloads pass through untouched. */
export class TrackForwarder {
  private readonly downlinks = new Set<Downlink>();
  private readonly rtpSubscription: { unSubscribe: () => void };
  private lastKeyframeRequest = -Infinity;

  constructor(
    readonly track: MediaStreamTrack,
    private readonly receiver: RTCRtpReceiver,
    onAudioLevel: (dbov: number) => void,
  ) {
    this.rtpSubscription = track.onReceiveRtp.subscribe((rtp: RtpPacket, ext?: Record<string, unknown>) => {
      const level = ext?.[AUDIO_LEVEL_URI] as { level: number } | undefined;
      if (level) onAudioLevel(level.level);
      if (this.downlinks.size === 0) return;
      // The publisher's extension ids mean nothing on the subscribers' sections.
      rtp.header.extensions = [];
      const raw = rtp.serialize();
      for (const d of this.downlinks) d.send(raw);
    });
  }

  attach(transceiver: RTCRtpTransceiver): Downlink {
    const d = new Downlink(transceiver, () => this.requestKeyframe());
    this.downlinks.add(d);
    return d;
  }

  detach(d: Downlink): void {
    if (this.downlinks.delete(d)) d.stop();
  }

  requestKeyframe(): void {
    if (this.track.kind !== 'video' || this.track.ssrc === undefined) return;
    const now = Date.now();
    if (now - this.lastKeyframeRequest < KEYFRAME_REQUEST_GAP_MS) return;
    this.lastKeyframeRequest = now;
    this.receiver.sendRtcpPLI(this.track.ssrc).catch(() => undefined);
  }

  stop(): void {
    this.rtpSubscription.unSubscribe();
    for (const d of this.downlinks) d.stop();
    this.downlinks.clear();
  }
}
