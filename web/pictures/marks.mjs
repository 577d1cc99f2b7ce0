// The mascot (a bird in profile), the favicon drawn from it, and the company logo, as MVG.

/** The bird's outline in a 738 × 635 box, facing right, optionally scaled and moved. */
function birdPath(s = 1, dx = 0, dy = 0) {
  const P = (x, y) => `${(dx + x * s).toFixed(1)},${(dy + y * s).toFixed(1)}`;
  return [
    `M ${P(420, 150)}`,
    `C ${P(470, 86)} ${P(566, 92)} ${P(598, 176)}`, // crown to the beak's base
    `L ${P(708, 214)} L ${P(600, 238)}`, // beak
    `C ${P(612, 330)} ${P(548, 420)} ${P(436, 462)}`, // throat and breast
    `C ${P(356, 492)} ${P(268, 486)} ${P(210, 458)}`, // belly
    `L ${P(52, 548)} L ${P(30, 516)} L ${P(150, 412)}`, // tail
    `C ${P(170, 300)} ${P(300, 226)} ${P(420, 150)} Z`, // back
  ].join(' ');
}

function birdLegs(s = 1, dx = 0, dy = 0) {
  const P = (x, y) => `${(dx + x * s).toFixed(1)},${(dy + y * s).toFixed(1)}`;
  return [
    `stroke-width ${(16 * s).toFixed(1)}`,
    'stroke-linecap round',
    `line ${P(370, 470)} ${P(352, 596)}`,
    `line ${P(440, 456)} ${P(446, 596)}`,
    `line ${P(352, 596)} ${P(396, 604)}`,
    `line ${P(446, 596)} ${P(492, 604)}`,
  ];
}

/** The mascot: a black bird silhouette on transparency, 738 × 635. */
export function drawMascot() {
  return ['viewbox 0 0 738 635', "fill '#000000'", 'stroke none', `path '${birdPath()}'`, "stroke '#000000'", ...birdLegs(), ''].join('\n');
}

/** The favicon: the same bird, centred in a square. */
export function drawFavicon(size = 64) {
  const s = size / 738;
  const dy = (size - 635 * s) / 2;
  return [`viewbox 0 0 ${size} ${size}`, "fill '#000000'", 'stroke none', `path '${birdPath(s, 0, dy)}'`, "stroke '#000000'", ...birdLegs(s, 0, dy), ''].join('\n');
}

/** The company logo, 720 × 235: a night tile with a moon, the bird before it and the name. */
export function drawLogo(font) {
  const s = 0.2;
  return [
    'viewbox 0 0 720 235',
    "fill '#0f1433'",
    'roundrectangle 0,0 719,234 36,36',
    "fill '#c6e24b'",
    'circle 130,117 130,35',
    "fill '#0f1433'",
    'stroke none',
    `path '${birdPath(s, 56, 49)}'`,
    "stroke '#0f1433'",
    ...birdLegs(s, 56, 49),
    'stroke none',
    "fill '#f3f5fb'",
    `font '${font}'`,
    'font-size 80',
    'text 248,145 "Oskerfell"',
    '',
  ].join('\n');
}
