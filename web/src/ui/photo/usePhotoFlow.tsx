import { useRef, useState, type ChangeEvent, type ReactElement } from 'react';
import type { TextKey } from '../../i18n';
import { PhotoCropDialog } from './PhotoCropDialog';
import { profileErrorKey } from './profileErrors';
import { useText } from '../common/textContext';

/** The largest picture file taken; one of exactly this size is still taken. */
export const MAX_PHOTO_BYTES = 12_000_000;

export interface PhotoFlowOptions {
  account: {
    uploadAvatar: (file: Blob) => Promise<void>;
    removeAvatar: () => Promise<void>;
  };
  onToast: (text: string) => void;
  /** The owner's error line: a text key, or null to clear it. */
  onError: (key: TextKey | null) => void;
  /** How a failed upload or removal is told; the profile card's table unless the host has its own. */
  errorKey?: (error: unknown) => TextKey;
}

export interface PhotoFlow {
  /** Opens the file picker (the `uploadPhoto` button). */
  choose: () => void;
  /** Removes the photo at once (the `removePhoto` button). */
  remove: () => void;
  /** True while an upload runs: both buttons are disabled then. */
  uploading: boolean;
  /** The hidden file input; render it once, anywhere in the owner. */
  fileInput: ReactElement;
  /** The crop dialog while a picture waits in it, else null; render it in the owner. */
  cropDialog: ReactElement | null;
}

/** Pick a picture, crop it square, upload it; or remove the photo. */
export function usePhotoFlow({ account, onToast, onError, errorKey = profileErrorKey }: PhotoFlowOptions): PhotoFlow {
  const t = useText();
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<File | null>(null);
  const [uploading, setUploading] = useState(false);

  const picked = (e: ChangeEvent<HTMLInputElement>) => {
    const chosen = e.target.files?.[0] ?? null;
    // Emptied so that picking the same file again still reports a change.
    e.target.value = '';
    if (!chosen) return;
    if (chosen.size > MAX_PHOTO_BYTES) {
      onError('errPhotoBig');
      return;
    }
    // A file the system names as something other than a picture never reaches the crop dialog:
    // the line says which pictures are taken.
    if (chosen.type && !chosen.type.startsWith('image/')) {
      onError('photoHintShort');
      return;
    }
    onError(null);
    setFile(chosen);
  };

  const upload = async (jpeg: Blob) => {
    setFile(null);
    setUploading(true);
    try {
      await account.uploadAvatar(new File([jpeg], 'avatar.jpg', { type: 'image/jpeg' }));
      // A success ends what an earlier failure said.
      onError(null);
      onToast(t.photoSaved);
    } catch (error) {
      onError(errorKey(error));
    } finally {
      setUploading(false);
    }
  };

  const remove = () => {
    account.removeAvatar().then(
      () => onError(null),
      (error: unknown) => onError(errorKey(error)),
    );
  };

  return {
    choose: () => input.current?.click(),
    remove,
    uploading,
    fileInput: <input ref={input} type="file" accept="image/*" hidden onChange={picked} />,
    cropDialog: file && (
      <PhotoCropDialog
        file={file}
        onCancel={() => setFile(null)}
        onUnreadable={() => {
          setFile(null);
          onError('photoHintShort');
        }}
        onDone={(jpeg) => void upload(jpeg)}
      />
    ),
  };
}
