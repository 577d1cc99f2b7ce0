import type { RoomChange, RoomStore } from './rooms/roomStore.ts';
import type { RoomServer } from './rtc/roomServer.ts';

/**
 * Joins the two halves of the local service as a hosted room service joins them: the API side's
 * changes reach the connected clients, and the room server's joins and leaves keep the API side's
 * count of who is present (which decides whether a room is full).
 */
export function linkRoomsToRoomServer(rooms: RoomStore, rtc: RoomServer): void {
  const { admin } = rtc;
  rooms.changes.on('change', (change: RoomChange) => {
    // A room or participant that is not connected right now has nothing to be told; its next
    // token carries the new state.
    switch (change.type) {
      case 'roomMetadata':
        // Only live rooms: updating a missing one would create it and keep it forever.
        if (admin.listParticipants(change.room).ok) admin.updateRoomMetadata(change.room, change.metadata);
        return;
      case 'participantMetadata':
        admin.updateParticipant(change.room, change.identity, { metadata: change.metadata });
        return;
      case 'permissions':
        admin.updateParticipant(change.room, change.identity, {
          permission: { canPublish: change.canPublish, canPublishData: change.canPublishData },
        });
        return;
      case 'remove':
        admin.removeParticipant(change.room, change.identity);
        return;
    }
  });
  rtc.presence.on('joined', (room, identity) => rooms.participantJoined(room, identity));
  rtc.presence.on('left', (room, identity) => rooms.participantLeft(room, identity));
}
