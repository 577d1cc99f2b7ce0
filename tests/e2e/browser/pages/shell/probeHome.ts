// Takes the place of the home screen in the test page, as a probe of its inputs.
import { probe } from './probePanels';

export const HomeScreen = probe('HomeScreen');
