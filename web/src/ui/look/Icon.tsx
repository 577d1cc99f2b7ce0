import type { IconProps } from '@phosphor-icons/react';
import { memo } from 'react';
import { ICON_ROLES, type IconRole } from './iconRoles';

export interface RoleIconProps extends Omit<IconProps, 'weight'> {
  name: IconRole;
  /** For the paired roles (microphone, headphones, speaker): draw the switched-off icon. */
  off?: boolean;
}

/**
 * Every icon of the interface: bold, with the class `icon` (16 px, the text colour) and any class
 * the caller adds. A `size` is applied inline so it wins over the stylesheet's 16 px. Drawn again
 * only when its own properties change: a room's screen renders for every level and statistic, and
 * each of its icons is several components of the icon set.
 */
export const Icon = memo(function Icon({ name, off = false, className, size, style, ...rest }: RoleIconProps) {
  const entry = ICON_ROLES[name];
  const Drawn = Array.isArray(entry) ? entry[off ? 1 : 0] : entry;
  const sized = size === undefined ? style : { width: size, height: size, ...style };
  return <Drawn weight="bold" className={className ? `icon ${className}` : 'icon'} style={sized} aria-hidden {...rest} />;
});
