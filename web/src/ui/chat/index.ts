export { ChatLine, type ChatLineProps } from './ChatLine';
export { ChatPanel, type ChatPanelProps, type ChatRoom } from './ChatPanel';
export { EmojiPicker, type EmojiPickerProps } from './EmojiPicker';
export { messageTime, sizeText } from './format';
