export { saveToDownloads } from './saveToDownloads';
export { ShareStage, type ShareStageProps, type StageShare } from './ShareStage';
export { ShareVideo, type ShareVideoProps } from './ShareVideo';
export { SoundEffectsMenu, type SoundEffectsMenuProps, type EffectsRoom } from './SoundEffectsMenu';
