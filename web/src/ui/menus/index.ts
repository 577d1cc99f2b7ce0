export type { BuiltMenu } from './builtMenu';
export { friendMenu, type FriendMenuActions } from './friendMenu';
export { moderationRights, peerMenu, type ModerationRights, type PeerMenuActions, type PeerMenuContext } from './peerMenu';
export { savedRoomMenu, type SavedRoomMenuActions } from './savedRoomMenu';
export { ROOMS_SECTION, sectionMenu, type SectionMenuActions, type SectionMenuContext } from './sectionMenu';
