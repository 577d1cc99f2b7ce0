import { dmFromText, fill } from '../../i18n';
import type { DecodedMessage } from '../../social/dmMessages';
import type { Friend } from '../../social/friendLists';
import { shareMarkers } from '../../social/shareMarkers';
import type { ShellHandle } from './shellHandle';
import { inSentence } from '../common/peerText';
import { shareRefused } from '../../room/media/shareRefused';

/** The direct-message tabs, incoming messages and the screen share with a friend. */
export function conversationFlows(shell: ShellHandle) {
  function openDm(friend: Friend): void {
    shell.addDmTab(friend.id);
    shell.setPartner(friend.id);
    shell.setView('dm');
    shell.messages.open(friend.id).catch(() => shell.toast(shell.t().errNetwork));
  }

  function openDmById(friendId: string): void {
    const friend = shell.friends().find((f) => f.id === friendId);
    if (friend) openDm(friend);
  }

  function closeDmTab(friendId: string): void {
    const t = shell.t();
    shell.confirm({
      text: fill(t.dmCloseConfirm, { n: shell.tabName(friendId) }),
      yes: t.dmClose,
      danger: true,
      onYes: () => {
        shell.removeDmTab(friendId);
        if (shell.partner() === friendId) {
          shell.setPartner(null);
          shell.setView(shell.inRoom() ? 'room' : 'home');
        }
        if (shell.share.getSnapshot().session?.friendId === friendId) void shell.share.stop();
        shell.messages.remove(friendId).catch(() => shell.toast(shell.t().errNetwork));
      },
    });
  }

  /** Every polled message someone else sent; the view and partner are read as they are now. */
  function incomingMessage(message: DecodedMessage, friend: Friend | undefined): void {
    const t = shell.t();
    const from = message.from;
    // The conversation on screen is read as it grows, share markers included: the service counts those too.
    const reading = shell.view() === 'dm' && shell.partner() === from;
    if (reading) shell.messages.markRead(from);
    if (message.marker) {
      if (message.marker === 'share-start' && friend) shell.toast(fill(t.dmSharing, { n: friend.displayName }));
      const session = shell.share.getSnapshot().session;
      if (message.marker === 'share-stop' && session?.friendId === from && session.role === 'watch') void shell.share.stop();
      shell.addDmTab(from);
      return;
    }
    shell.addDmTab(from);
    if (!reading && friend && !message.broken) shell.toast(dmFromText(t, inSentence(friend.displayName), message.text));
  }

  async function shareStart(friend: Friend): Promise<void> {
    const failed = (e: unknown) => {
      if (!shareRefused(e)) shell.toast(shell.t().errShare);
    };
    try {
      await shell.share.start(friend);
    } catch (e) {
      failed(e);
      return;
    }
    try {
      await shell.messages.send(friend.id, shareMarkers.start);
    } catch (e) {
      // Without its start marker the friend never learns of the share: the screen must not stay published.
      await shell.share.stop();
      failed(e);
    }
  }

  async function shareWatch(friend: Friend): Promise<void> {
    await shell.share.watch(friend).catch(() => shell.toast(shell.t().errShare));
  }

  async function shareStop(friend: Friend): Promise<void> {
    const wasSharing = shell.share.getSnapshot().session?.role === 'share';
    await shell.share.stop();
    if (wasSharing) await shell.messages.send(friend.id, shareMarkers.stop).catch(() => {});
  }

  return { openDm, openDmById, closeDmTab, incomingMessage, shareStart, shareWatch, shareStop };
}
