import {
  GenericNack,
  PictureLossIndication,
  RtcpPacketConverter,
  RtcpPayloadSpecificFeedback,
  RtcpTransportLayerFeedback,
  RtpRouter,
  type RtcpPacket,
} from 'werift';
import { describe, expect, it } from 'vitest';
import { routeKeyframeRequestsByMedia } from './keyframeRouting.ts';

const UPSTREAM = 0x1111; // the subscriber's own published track, received by the server
const DOWNLINK = 0x2222; // a track the server sends to the subscriber
const STRANGER = 0x3333;

// Stand-ins for werift's sender and receiver: the router only calls handleRtcpPacket on them.
function routerWithTracks() {
  const got: Record<string, number[]> = { upstream: [], downlink: [] };
  const endpoint = (name: string) => ({ handleRtcpPacket: (p: RtcpPacket) => got[name]!.push(p.type) });
  const router = new RtpRouter();
  router.ssrcTable[UPSTREAM] = endpoint('upstream') as never;
  router.ssrcTable[DOWNLINK] = endpoint('downlink') as never;
  routeKeyframeRequestsByMedia(router);
  return { router, got };
}

// Through the wire format, as the packets arrive.
const wire = (p: { serialize(): Buffer }) => RtcpPacketConverter.deSerialize(p.serialize());

describe('keyframe requests from a subscriber', () => {
  it.each([
    ['with the SSRC of its own upstream track', UPSTREAM],
    ['with an SSRC the server does not know', STRANGER],
  ])('reach the track they name when sent %s', (_what, senderSsrc) => {
    const { router, got } = routerWithTracks();
    const pli = new RtcpPayloadSpecificFeedback({ feedback: new PictureLossIndication({ senderSsrc, mediaSsrc: DOWNLINK }) });
    for (const p of wire(pli)) router.routeRtcp(p);
    expect(got).toEqual({ upstream: [], downlink: [RtcpPayloadSpecificFeedback.type] });
  });

  it('leaves other feedback to the usual routing', () => {
    const { router, got } = routerWithTracks();
    const nack = new RtcpTransportLayerFeedback({ feedback: new GenericNack({ senderSsrc: UPSTREAM, mediaSourceSsrc: DOWNLINK, lost: [7] }) });
    for (const p of wire(nack)) router.routeRtcp(p);
    expect(got).toEqual({ upstream: [], downlink: [RtcpTransportLayerFeedback.type] });
  });
});
