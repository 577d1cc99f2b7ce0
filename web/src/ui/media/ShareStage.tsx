import { useEffect, useRef, useState } from 'react';
import { ShellPortal } from '../common';
import { useEscapeKey } from '../common/useEscapeKey';
import { Icon } from '../look/Icon';
import { ShareVideo, type AttachableTrack } from './ShareVideo';
import { NAME_SHOWN, shortText } from '../common/peerText';
import './media.css';
import { buttonKeys } from '../common/buttonKeys';
import { useText } from '../common/textContext';

/** One screen share as the stage draws it. */
export interface StageShare {
  sid: string;
  name: string;
  isLocal: boolean;
  track: AttachableTrack;
}

export interface ShareStageProps {
  shares: readonly StageShare[];
}

/** The grid's class: up to four columns' worth of layouts, the same from four shares on. */
export const stageClass = (count: number) => `share-stage n${Math.min(count, 4)}`;

/**
 * The stage's rows: one tile alone, two columns from two shares on. Each row centres its tiles, so
 * that tiles the stage's height makes narrower than their column still lie side by side.
 */
const rowsOf = (shares: readonly StageShare[]): StageShare[][] => {
  const perRow = shares.length > 1 ? 2 : 1;
  const rows: StageShare[][] = [];
  for (let i = 0; i < shares.length; i += perRow) rows.push(shares.slice(i, i + perRow));
  return rows;
};

function ShareName({ share }: { share: StageShare }) {
  const t = useText();
  return (
    <span className="share-name">
      <Icon name="share" /> <bdi>{share.isLocal ? t.you : shortText(share.name, NAME_SHOWN)}</bdi>
    </span>
  );
}

/** The screen shares of a room or a friend, each enlarged on a click. The room plays their sound. */
export function ShareStage({ shares }: ShareStageProps) {
  const t = useText();
  const [enlarged, setEnlarged] = useState<string | null>(null);
  const big = shares.find((s) => s.sid === enlarged) ?? null;
  const overlay = useRef<HTMLDivElement>(null);

  useEffect(() => {
    // A share that ends takes its enlarged view with it, for good.
    if (enlarged !== null && !big) setEnlarged(null);
  }, [enlarged, big]);

  useEscapeKey(() => setEnlarged(null), () => enlarged === null);

  // The enlarged view takes the focus onto its close button, and gives it back to its tile when it
  // closes, so the keyboard goes on where it was.
  const tiles = useRef(new Map<string, HTMLDivElement>());
  const closeButton = useRef<HTMLButtonElement>(null);
  const shown = big?.sid ?? null;
  const lastShown = useRef<string | null>(null);
  useEffect(() => {
    if (shown !== null) closeButton.current?.focus();
    else if (lastShown.current !== null) tiles.current.get(lastShown.current)?.focus();
    lastShown.current = shown;
  }, [shown]);

  // The whole enlarged view goes full screen, not its video: a video of its own there would get
  // the engine's playback controls, whose pause freezes the share and whose sound plays it twice.
  const fullScreen = () => {
    overlay.current?.requestFullscreen().catch(() => {});
  };

  return (
    <>
      <div className={stageClass(shares.length)}>
        {rowsOf(shares).map((row) => (
          <div key={row[0]!.sid} className="share-row">
            {row.map((share) => (
              <div
                key={share.sid}
                ref={(el) => {
                  if (el) tiles.current.set(share.sid, el);
                  else tiles.current.delete(share.sid);
                }}
                className="share-tile"
                role="button"
                tabIndex={0}
                title={t.enlarge}
                onClick={() => setEnlarged(share.sid)}
                onKeyDown={buttonKeys(() => setEnlarged(share.sid))}
              >
                <ShareVideo track={share.track} muted />
                <ShareName share={share} />
              </div>
            ))}
          </div>
        ))}
      </div>
      {big ? (
        <ShellPortal>
          <div className="share-overlay" ref={overlay} onClick={() => setEnlarged(null)}>
            <ShareVideo track={big.track} muted className="share-big" />
            <div className="share-bar" onClick={(e) => e.stopPropagation()}>
              <ShareName share={big} />
              <button type="button" className="icon-only" title={t.fullscreen} onClick={fullScreen}>
                <Icon name="fullScreen" />
              </button>
              <button type="button" ref={closeButton} className="icon-only" title={t.close} onClick={() => setEnlarged(null)}>
                <Icon name="close" />
              </button>
            </div>
          </div>
        </ShellPortal>
      ) : null}
    </>
  );
}
