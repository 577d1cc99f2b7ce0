// Runs in Chromium, bundled by lib/webModules.ts beside the interface of a signed-in person:
// sends one direct message through the interface's own wiring, for texts nobody can type.
import { account } from '../../../../web/src/page/account';
import { directMessages } from '../../../../web/src/page/directMessages';
import { friendsService } from '../../../../web/src/page/friends';

export async function send(peerId: string, text: string): Promise<void> {
  await friendsService.actions.refresh();
  directMessages.setFriends(friendsService.state().friends);
  directMessages.setUser(account.user()?.id ?? null);
  try {
    await directMessages.send(peerId, text);
  } finally {
    directMessages.setUser(null);
  }
}
