// The real home screen, its inputs recorded.
import { HomeScreen as Real } from '../../../../../web/src/ui/home/HomeScreen';
import { probe } from './probes';

export const HomeScreen = probe('HomeScreen', (props: Parameters<typeof Real>[0]) => <Real {...props} />);
