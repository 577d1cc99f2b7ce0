export { PhotoCropDialog, type PhotoCropDialogProps } from './PhotoCropDialog';
export { MAX_PHOTO_BYTES, usePhotoFlow, type PhotoFlow, type PhotoFlowOptions } from './usePhotoFlow';
export { profileErrorKey } from './profileErrors';
export { PhotoActions } from './PhotoActions';
