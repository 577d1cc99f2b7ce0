import { useEffect, useRef } from 'react';

/** What a video needs of a track: LiveKit's tracks bind to and let go of media elements. */
export interface AttachableTrack {
  attach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element: HTMLMediaElement): HTMLMediaElement;
}

export interface ShareVideoProps {
  track: AttachableTrack;
  muted: boolean;
  className?: string;
}

/** A video element that plays one track inline while it is mounted. */
export function ShareVideo({ track, muted, className }: ShareVideoProps) {
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = video.current;
    if (!element) return;
    track.attach(element);
    return () => void track.detach(element);
  }, [track]);
  return <video ref={video} className={className} autoPlay playsInline muted={muted} />;
}
