import { useEffect, useState } from 'react';
import { levelOf } from './micLevel';

/** What the meter reaches of the page, so tests can stand in for the microphone. */
export interface MeterDeps {
  getUserMedia: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  createContext: () => AudioContext;
  requestFrame: (callback: () => void) => number;
  cancelFrame: (handle: number) => void;
}

const pageDeps = (): MeterDeps => ({
  getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
  createContext: () => new AudioContext(),
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
});

const FFT_SIZE = 512;

function stopTracks(stream: MediaStream) {
  for (const track of stream.getTracks()) track.stop();
}

/** Measures the default microphone while `active`: its level from 0 to 1, and whether it was refused. */
export function useMicLevelMeter(active: boolean, deps?: MeterDeps): { level: number; denied: boolean } {
  const [level, setLevel] = useState(0);
  const [denied, setDenied] = useState(false);

  useEffect(() => {
    if (!active) return;
    const d = deps ?? pageDeps();
    // Each start owns its stream: a start stopped while the request is pending stops what arrives.
    let live = true;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    let frame: number | null = null;

    const release = () => {
      if (frame !== null) d.cancelFrame(frame);
      frame = null;
      if (stream) stopTracks(stream);
      stream = null;
      void context?.close().catch(() => undefined);
      context = null;
    };

    void (async () => {
      let got: MediaStream;
      try {
        got = await d.getUserMedia({ audio: true });
      } catch {
        if (live) setDenied(true);
        return;
      }
      if (!live) {
        stopTracks(got);
        return;
      }
      stream = got;
      try {
        context = d.createContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = FFT_SIZE;
        context.createMediaStreamSource(got).connect(analyser);
        setDenied(false);
        const samples = new Uint8Array(analyser.frequencyBinCount);
        const measure = () => {
          analyser.getByteTimeDomainData(samples);
          setLevel(levelOf(samples));
          frame = d.requestFrame(measure);
        };
        frame = d.requestFrame(measure);
      } catch {
        release();
        setDenied(true);
      }
    })();

    return () => {
      live = false;
      release();
      setLevel(0);
    };
  }, [active, deps]);

  return { level, denied };
}
