// The real frame panels; the top bar's inputs recorded.
import { TopBar as Real } from '../../../../../web/src/ui/frame';
import { probe } from './probes';

export { MemberRow, Sidebar, TitleBar } from '../../../../../web/src/ui/frame';
export const TopBar = probe('TopBar', (props: Parameters<typeof Real>[0]) => <Real {...props} />);
