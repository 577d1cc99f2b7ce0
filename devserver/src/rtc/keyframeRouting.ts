import { PictureLossIndication, RtcpPayloadSpecificFeedback, type RtpRouter } from 'werift';

/**
 * Hands a subscriber's keyframe request to the track it names. werift looks payload-specific
 * feedback up by the SSRC of its sender first, and a browser that publishes too sends it with the
 * SSRC of its own upstream track: the request went to that track's receiver, was dropped, and a
 * video that had lost a packet waited for its keyframe for good.
 */
export function routeKeyframeRequestsByMedia(router: RtpRouter): void {
  const route = router.routeRtcp;
  router.routeRtcp = (packet) => {
    if (packet.type === RtcpPayloadSpecificFeedback.type && packet.feedback.count === PictureLossIndication.count) {
      const target = router.ssrcTable[packet.feedback.mediaSsrc];
      if (target) return target.handleRtcpPacket(packet);
    }
    route(packet);
  };
}
