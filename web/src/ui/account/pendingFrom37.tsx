// Stand-in for the shared photo flow and its crop dialog, which are built on their own: the same
// exports and inputs, with a crop dialog that hands the picked file on unchanged.
import { useEffect, useRef, useState, type ChangeEvent, type ReactElement } from 'react';
import type { TextKey, TextTable } from '../../i18n';
import { ShellPortal } from '../common';

export const MAX_PHOTO_BYTES = 12_000_000;

export interface PhotoCropDialogProps {
  t: TextTable;
  file: File;
  onCancel: () => void;
  onDone: (jpeg: Blob) => void;
}

export function PhotoCropDialog({ t, file, onCancel, onDone }: PhotoCropDialogProps) {
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') cancel.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return (
    <ShellPortal>
      <div className="modal-backdrop" onClick={onCancel}>
        <div className="modal crop-modal" onClick={(e) => e.stopPropagation()}>
          <h2>{t.cropTitle}</h2>
          <div className="modal-actions">
            <button type="button" className="btn" onClick={onCancel}>
              {t.cancel}
            </button>
            <button type="button" className="btn primary" onClick={() => onDone(file)}>
              {t.usePhoto}
            </button>
          </div>
        </div>
      </div>
    </ShellPortal>
  );
}

export interface PhotoFlowOptions {
  t: TextTable;
  account: {
    uploadAvatar: (file: Blob) => Promise<void>;
    removeAvatar: () => Promise<void>;
  };
  onToast: (text: string) => void;
  /** The owner's error line: a text key, or null to clear it. */
  onError: (key: TextKey | null) => void;
}

export interface PhotoFlow {
  choose: () => void;
  remove: () => void;
  uploading: boolean;
  fileInput: ReactElement;
  cropDialog: ReactElement | null;
}

export function usePhotoFlow({ t, account, onToast, onError }: PhotoFlowOptions): PhotoFlow {
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<File | null>(null);
  const [uploading, setUploading] = useState(false);
  const picked = (e: ChangeEvent<HTMLInputElement>) => {
    const chosen = e.target.files?.[0] ?? null;
    e.target.value = '';
    if (!chosen) return;
    if (chosen.size > MAX_PHOTO_BYTES) return onError('errPhotoBig');
    onError(null);
    setFile(chosen);
  };
  const upload = async (jpeg: Blob) => {
    setFile(null);
    setUploading(true);
    try {
      await account.uploadAvatar(new File([jpeg], 'avatar.jpg', { type: 'image/jpeg' }));
      onToast(t.photoSaved);
    } catch {
      onError('errNetwork');
    } finally {
      setUploading(false);
    }
  };
  return {
    choose: () => input.current?.click(),
    remove: () => void account.removeAvatar().catch(() => onError('errNetwork')),
    uploading,
    fileInput: <input ref={input} type="file" accept="image/*" hidden onChange={picked} />,
    cropDialog: file && <PhotoCropDialog t={t} file={file} onCancel={() => setFile(null)} onDone={(jpeg) => void upload(jpeg)} />,
  };
}
