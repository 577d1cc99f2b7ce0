import rnnoiseWorkletUrl from '@sapphi-red/web-noise-suppressor/rnnoiseWorklet.js?url';
import rnnoiseWasmUrl from '@sapphi-red/web-noise-suppressor/rnnoise.wasm?url';
import rnnoiseSimdWasmUrl from '@sapphi-red/web-noise-suppressor/rnnoise_simd.wasm?url';

export { rnnoiseWorkletUrl };

/** The package with RNNoise's worklet node and loader, fetched on first use. */
export const loadRnnoisePackage = () => import('@sapphi-red/web-noise-suppressor');

let binary: Promise<ArrayBuffer> | undefined;

/**
 * The RNNoise WebAssembly build: the SIMD one where the webview validates a SIMD probe, else the
 * plain one. Fetched once per run; every later caller shares the outcome, failure included.
 */
export function loadRnnoiseBinary(): Promise<ArrayBuffer> {
  binary ??= (async () => {
    const { loadRnnoise } = await loadRnnoisePackage();
    const bytes = await loadRnnoise({ url: rnnoiseWasmUrl, simdUrl: rnnoiseSimdWasmUrl });
    // The loader takes any reply body; an error page would only fail later, silently, inside the
    // worklet, and leave the microphone mute.
    if (!WebAssembly.validate(bytes)) throw new Error('RNNoise build is not valid WebAssembly');
    return bytes;
  })();
  return binary;
}
