// The media encryption worker: LiveKit's own, after the listener that turns relayed frames back
// into streams. Imports run in order, so that listener is in place before the worker's handler.
import './relayedFramesListener';
import 'livekit-client/e2ee-worker';
