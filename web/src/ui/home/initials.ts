/** Up to two characters of a name for an avatar, by code points so an emoji stays whole. */
export function initials(name: string): string {
  const trimmed = name.trim();
  if (trimmed === '') return '?';
  return Array.from(trimmed).slice(0, 2).join('').toUpperCase();
}
