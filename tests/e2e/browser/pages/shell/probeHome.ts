// Takes the place of the home screen in the test page, as a probe of its inputs. It also notes when
// it was last drawn no longer busy: the moment connecting ended, before the room screen is drawn.
import { probe } from './probePanels';

const probed = probe('HomeScreen');
const moments = window as unknown as { connectingEnded?: number; homeBusy?: boolean };

export const HomeScreen = (props: { busy: boolean }) => {
  if (moments.homeBusy && !props.busy) moments.connectingEnded = performance.now();
  moments.homeBusy = props.busy;
  return probed(props);
};
