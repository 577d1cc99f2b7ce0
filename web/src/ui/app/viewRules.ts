export type View = 'home' | 'room' | 'dm';
export type Screen = 'dm' | 'room' | 'home';

export interface ScreenInputs {
  view: View;
  /** The direct-message partner's friend id, if any. */
  partner: string | null;
  friendIds: ReadonlySet<string>;
  signedIn: boolean;
  inRoom: boolean;
}

/** The one screen of the content area. */
export function contentScreen({ view, partner, friendIds, signedIn, inRoom }: ScreenInputs): Screen {
  if (view === 'dm' && partner !== null && signedIn && friendIds.has(partner)) return 'dm';
  if (view === 'room' && inRoom) return 'room';
  return 'home';
}

/** The view the top bar marks: a room view without a room is home. */
export function topBarView(view: View, inRoom: boolean): View {
  return view === 'room' && !inRoom ? 'home' : view;
}

/** The controller's statuses in which a room is open; connected and reconnecting are one state. */
export const isInRoom = (status: string): boolean => status === 'connected' || status === 'reconnecting';
