export { MemberRow, type MemberRowProps } from './MemberRow';
export { Sidebar } from './Sidebar';
export { TitleBar } from './TitleBar';
export { TopBar } from './TopBar';
