// The interface's pictures, rendered from web/pictures/ by scripts/setup; the build hashes them.
import field1 from '../../../pictures/built/field-1.webp';
import field2 from '../../../pictures/built/field-2.webp';
import field3 from '../../../pictures/built/field-3.webp';
import logo from '../../../pictures/built/logo.png';
import lune from '../../../pictures/built/lune.png';

/** The three background pictures, in the order they take turns. */
export const HERO_PICTURES = [field1, field2, field3] as const;
/** The company logo, 720 × 235. */
export const LOGO_PICTURE = logo;
/** The mascot, a black bird silhouette of 738 × 635 on transparency. */
export const MASCOT_PICTURE = lune;
