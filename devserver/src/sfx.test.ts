import { describe, expect, it } from 'vitest';
import { useTestServer } from './testServer.ts';

const service = useTestServer();

/** Reads the format and length of a PCM WAV file. */
function readWav(bytes: Buffer) {
  return {
    riff: bytes.toString('ascii', 0, 4) + bytes.toString('ascii', 8, 12),
    format: bytes.readUInt16LE(20),
    channels: bytes.readUInt16LE(22),
    rate: bytes.readUInt32LE(24),
    dataBytes: bytes.readUInt32LE(40),
    size: bytes.length,
    peak: Math.max(...Array.from({ length: (bytes.length - 44) / 2 }, (_, i) => Math.abs(bytes.readInt16LE(44 + i * 2)))),
  };
}

describe('sound effects', () => {
  it('serves a manifest whose every file is a short, audible WAV', async () => {
    const res = await fetch(`${service.base()}/sfx/manifest.json`, { headers: { origin: 'http://127.0.0.1:5173' } });
    expect(res.headers.get('access-control-allow-origin')).toBe('http://127.0.0.1:5173');
    const manifest = await res.json();
    const files = [manifest.join, manifest.leave, ...manifest.clips.map((c: { file: string }) => c.file)];
    expect(files).toHaveLength(4);
    for (const file of files) {
      const reply = await fetch(`${service.base()}/sfx/${file}`);
      expect(reply.headers.get('content-type')).toBe('audio/wav');
      const wav = readWav(Buffer.from(await reply.arrayBuffer()));
      expect(wav).toMatchObject({ riff: 'RIFFWAVE', format: 1, channels: 1, size: 44 + wav.dataBytes });
      const seconds = wav.dataBytes / 2 / wav.rate;
      expect(seconds).toBeGreaterThan(0.1);
      expect(seconds).toBeLessThan(1);
      expect(wav.peak).toBeGreaterThan(5000);
    }
  });

  it('answers an unknown sound with 404', async () => {
    expect((await fetch(`${service.base()}/sfx/nope.wav`)).status).toBe(404);
  });
});
