import { render } from '../testRender';
import { describe, expect, it } from 'vitest';
import { Icon } from './Icon';
import { ICON_ROLES, type IconRole } from './iconRoles';

const pathOf = (name: IconRole, off?: boolean) => {
  const { container, unmount } = render(<Icon name={name} off={off} />);
  const d = container.querySelector('svg')!.innerHTML;
  unmount();
  return d;
};

describe('the icon wrapper', () => {
  it('draws the bold icon with the class icon, the caller\'s class and its other properties', () => {
    const { container } = render(<Icon name="send" className="extra" size={14} color="red" data-x="1" />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('class')).toBe('icon extra');
    expect(svg.getAttribute('data-x')).toBe('1');
    expect(svg.getAttribute('fill')).toBe('red');
    expect([svg.style.width, svg.style.height]).toEqual(['14px', '14px']);
    const { container: regular } = render(<ICON_ROLES.send weight="regular" />);
    expect(svg.innerHTML).not.toBe(regular.querySelector('svg')!.innerHTML);
  });

  it.each(['mic', 'headphones', 'speaker'] as const)('draws the second %s icon when off, and only the pairs change', (name) => {
    expect(pathOf(name, true)).not.toBe(pathOf(name, false));
    expect(pathOf(name, false)).toBe(pathOf(name));
  });

  it('ignores off for a role with one icon', () => {
    expect(pathOf('link', true)).toBe(pathOf('link', false));
  });
});
