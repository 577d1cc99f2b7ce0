// The real welcome screen, its inputs recorded.
import { WelcomeScreen as Real } from '../../../../../web/src/ui/welcome/WelcomeScreen';
import { probe } from './probes';

export const WelcomeScreen = probe('WelcomeScreen', (props: Parameters<typeof Real>[0]) => <Real {...props} />);
