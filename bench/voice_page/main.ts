// The voice test page, embedded in a variant of the program so the voice chain runs in the
// window's own engine.
import '../../tests/e2e/harness/voice';
