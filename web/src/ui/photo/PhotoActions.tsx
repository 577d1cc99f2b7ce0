import type { TextTable } from '../../i18n';
import type { PhotoFlow } from './usePhotoFlow';

/** The upload and remove buttons of a photo row, with the flow's hidden file input. */
export function PhotoActions({ t, photo, hasPhoto }: { t: TextTable; photo: PhotoFlow; hasPhoto: boolean }) {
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
