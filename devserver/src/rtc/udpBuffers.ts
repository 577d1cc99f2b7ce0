import dgram from 'node:dgram';
import { syncBuiltinESMExports } from 'node:module';

// A screen share's keyframe comes as a burst of hundreds of packets. The system's default receive
// buffer (208 KiB) overflows while a busy event loop is late to read it, and a video that lost part
// of a keyframe shows nothing until the next one gets through whole.
const RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;

let enlarged = false;

/** Gives every UDP socket this process opens afterwards a receive buffer that holds such a burst. */
export function enlargeUdpReceiveBuffers(): void {
  if (enlarged) return;
  enlarged = true;
  const create = dgram.createSocket;
  dgram.createSocket = ((...args: Parameters<typeof dgram.createSocket>) => {
    const socket = create(...args);
    socket.once('listening', () => {
      try {
        // The system caps it at its own limit (net.core.rmem_max).
        socket.setRecvBufferSize(RECEIVE_BUFFER_BYTES);
      } catch {
        // The default buffer stays.
      }
    });
    return socket;
  }) as typeof dgram.createSocket;
  // Modules that imported `createSocket` by name see the new one too.
  syncBuiltinESMExports();
}
