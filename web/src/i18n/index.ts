export { textsFor, textOrKey, type TextKey, type TextTable } from './texts';
export { fill, type Placeholder, type PlaceholderValues } from './fill';
export { dmFromText, previewMessage } from './dmFrom';
export { firstStartLang, isLang, readLang, writeLang, type Lang } from './language';
