import type { PhotoFlow } from './usePhotoFlow';
import { useText } from '../common/textContext';

/** The upload and remove buttons of a photo row, with the flow's hidden file input. */
export function PhotoActions({ photo, hasPhoto }: { photo: PhotoFlow; hasPhoto: boolean }) {
  const t = useText();
  return (
    <div className="acc-actions">
      <button type="button" className="btn sm on" disabled={photo.uploading} onClick={photo.choose}>
        {photo.uploading ? '…' : t.uploadPhoto}
      </button>
      {hasPhoto && (
        <button type="button" className="btn sm" disabled={photo.uploading} onClick={photo.remove}>
          {t.removePhoto}
        </button>
      )}
      {photo.fileInput}
    </div>
  );
}
