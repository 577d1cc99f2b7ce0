import { acceptRelayedFrames } from './relayedFrames';

acceptRelayedFrames(self);
