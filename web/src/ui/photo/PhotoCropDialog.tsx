import { useEffect, useRef, useState, type PointerEvent, type WheelEvent } from 'react';
import { interfaceZoom, ShellPortal } from '../common';
import { useFocusHold } from '../common/focusHold';
import { Icon } from '../look/Icon';
import {
  clampOffset,
  dragOffset,
  initialOffset,
  MAX_ZOOM,
  MIN_ZOOM,
  OUTPUT_SIZE,
  shownSize,
  sourceSquare,
  wheelZoom,
  zoomAroundCentre,
  type DragStart,
  type Offset,
  type Size,
} from './cropGeometry';
import './photo.css';
import { useText } from '../common/textContext';

export interface PhotoCropDialogProps {
  file: File;
  onCancel: () => void;
  /** The file could not be read as a picture. */
  onUnreadable: () => void;
  onDone: (jpeg: Blob) => void;
}

const JPEG_QUALITY = 0.9;

/** Draws the framed square of the picture onto a 256 × 256 canvas and encodes it. */
function encodeSquare(picture: HTMLImageElement, natural: Size, zoom: number, offset: Offset): Promise<Blob | null> {
  const canvas = document.createElement('canvas');
  canvas.width = OUTPUT_SIZE;
  canvas.height = OUTPUT_SIZE;
  const context = canvas.getContext('2d');
  if (!context) return Promise.resolve(null);
  const { sx, sy, side } = sourceSquare(natural, zoom, offset);
  context.drawImage(picture, sx, sy, side, side, 0, 0, OUTPUT_SIZE, OUTPUT_SIZE);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
}

export function PhotoCropDialog({ file, onCancel, onUnreadable, onDone }: PhotoCropDialogProps) {
  const t = useText();
  const [url, setUrl] = useState<string | null>(null);
  const [picture, setPicture] = useState<HTMLImageElement | null>(null);
  const [zoom, setZoom] = useState(MIN_ZOOM);
  const [offset, setOffset] = useState<Offset>({ x: 0, y: 0 });
  const [busy, setBusy] = useState(false);
  const drag = useRef<DragStart | null>(null);
  const box = useRef<HTMLDivElement>(null);
  useFocusHold(box);
  const natural: Size | null = picture ? { width: picture.naturalWidth, height: picture.naturalHeight } : null;

  useEffect(() => {
    const objectUrl = URL.createObjectURL(file);
    setUrl(objectUrl);
    setPicture(null);
    setZoom(MIN_ZOOM);
    let live = true;
    const image = new Image();
    image.onload = () => {
      if (!live || image.naturalWidth <= 0 || image.naturalHeight <= 0) return;
      setOffset(initialOffset({ width: image.naturalWidth, height: image.naturalHeight }));
      setPicture(image);
    };
    image.onerror = () => {
      if (live) unreadable.current();
    };
    image.src = objectUrl;
    return () => {
      live = false;
      URL.revokeObjectURL(objectUrl);
    };
  }, [file]);

  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  const unreadable = useRef(onUnreadable);
  unreadable.current = onUnreadable;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') cancel.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const applyZoom = (next: number) => {
    const moved = zoomAroundCentre(natural, zoom, offset, next);
    setZoom(moved.zoom);
    setOffset(moved.offset);
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { pointerX: e.clientX, pointerY: e.clientY, x: offset.x, y: offset.y };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (start) setOffset(dragOffset(natural, zoom, start, e.clientX, e.clientY, interfaceZoom()));
  };
  const endDrag = () => {
    drag.current = null;
  };
  const onWheel = (e: WheelEvent<HTMLDivElement>) => applyZoom(wheelZoom(zoom, e.deltaY));

  const produce = async () => {
    if (!picture || !natural || busy) return;
    setBusy(true);
    const blob = await encodeSquare(picture, natural, zoom, clampOffset(natural, zoom, offset));
    setBusy(false);
    if (blob) onDone(blob);
  };

  const shown = shownSize(natural, zoom);
  return (
    <ShellPortal>
      <div className="modal-backdrop" onClick={onCancel}>
        <div ref={box} className="modal crop-modal" role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
          <button type="button" className="modal-x" title={t.close} aria-label={t.close} onClick={onCancel}>
            <Icon name="close" />
          </button>
          <h2>{t.cropTitle}</h2>
          <p className="hint">{t.cropHint}</p>
          <div
            className="crop-frame"
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
            onWheel={onWheel}
          >
            {url && picture && (
              <img
                src={url}
                alt=""
                draggable={false}
                style={{ left: offset.x, top: offset.y, width: shown.width, height: shown.height }}
              />
            )}
            <div className="crop-mask" />
          </div>
          <label className="crop-zoom">
            <span>{t.zoom}</span>
            <input
              type="range"
              min={MIN_ZOOM}
              max={MAX_ZOOM}
              step={0.01}
              value={zoom}
              disabled={!picture}
              onChange={(e) => applyZoom(Number(e.target.value))}
            />
          </label>
          <div className="modal-actions">
            <button type="button" className="btn" onClick={onCancel}>
              {t.cancel}
            </button>
            <button type="button" className="btn primary" disabled={!picture || busy} onClick={() => void produce()}>
              {busy ? '…' : t.usePhoto}
            </button>
          </div>
        </div>
      </div>
    </ShellPortal>
  );
}
