import type { PageSession } from './cdp.ts';
import { clickOn, shows, typeInto } from './windowScreen.ts';

/**
 * In the desktop window, from the welcome screen: goes on as the guest `name`, opens the room
 * `title` from the home screen and waits until it is open. Its invite code.
 */
export async function windowOpensRoom(page: PageSession, name: string, title: string): Promise<string> {
  await shows(page, `document.querySelector('.shell[data-view="welcome"]') !== null`, 'the welcome screen');
  await clickOn(page, '.welcome button', 'Continue as a guest');
  await shows(page, `document.querySelector('.shell[data-view="home"] .home-cards') !== null`, 'the home screen');
  await typeInto(page, `.profile-card input[placeholder="Your name"]`, name);
  await typeInto(page, `input[placeholder="e.g. Friday squad"]`, title);
  await clickOn(page, 'form.action-card button[type="submit"]', 'Open a room');
  return shows<string>(
    page,
    `/^\\w{6}-\\w+$/.test(document.querySelector('.shell[data-view="room"] .invite-code')?.textContent?.trim() ?? '') && !document.querySelector('.connecting-overlay') && document.querySelector('.invite-code').textContent.trim()`,
    'the open room',
  );
}
