import { RTCPeerConnection } from 'werift';
import { afterEach, describe, expect, it } from 'vitest';
import { DATA_CHANNELS, PeerLink } from './peer.ts';

// The client's end, as a browser would have it: it offers, trickles and opens the same channels.
function clientPeer(): RTCPeerConnection {
  const pc = new RTCPeerConnection({ iceUseIpv6: false, iceInterfaceAddresses: { udp4: '127.0.0.1' } });
  for (const [label, opts] of Object.entries(DATA_CHANNELS)) pc.createDataChannel(label, { negotiated: true, ...opts });
  return pc;
}

const opened: Array<{ close(): Promise<unknown> }> = [];
afterEach(async () => {
  await Promise.all(opened.splice(0).map((c) => c.close()));
});

describe('the server end of a peer connection', () => {
  it('stays up when the client offers again before the first connection is up', async () => {
    const client = clientPeer();
    const states: string[] = [];
    let lost = false;
    const server: PeerLink = new PeerLink({
      candidate: (json) => void client.addIceCandidate(JSON.parse(json)),
      media: () => undefined,
      data: () => undefined,
      lost: () => (lost = true),
    });
    opened.push(client, server);
    client.onIceCandidate.subscribe((c) => c && server.addCandidate(c.toJSON()));
    client.connectionStateChange.subscribe((s) => states.push(s));
    const connected = new Promise<void>((resolve) => client.connectionStateChange.subscribe((s) => s === 'connected' && resolve()));

    await client.setLocalDescription(await client.createOffer());
    await client.setRemoteDescription({ type: 'answer', sdp: await server.answer(client.localDescription!.sdp, () => undefined) });
    // At once, as a client does when it adds its first track: the server's transport is still starting.
    client.addTransceiver('audio', { direction: 'recvonly' });
    await client.setLocalDescription(await client.createOffer());
    await client.setRemoteDescription({ type: 'answer', sdp: await server.answer(client.localDescription!.sdp, () => undefined) });

    await connected;
    expect(lost).toBe(false);
    expect(states).not.toContain('failed');
    expect(server.transceiver(client.getTransceivers()[0]!.mid!)).toBeDefined();
  });
});
