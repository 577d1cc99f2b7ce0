// Draws the three background pictures (a cornfield with a scarecrow at sunset, on a misty morning
// and under a storm) as ImageMagick vector drawings (MVG). Deterministic: the same source always
// gives the same picture.

const W = 1920;
const H = 1080;
const HORIZON = 600;

const hex = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
const toHex = (rgb) => `#${rgb.map((v) => Math.round(Math.max(0, Math.min(255, v))).toString(16).padStart(2, '0')).join('')}`;
/** A colour with an opacity, as ImageMagick reads it (its fill-opacity does not stack reliably). */
const alpha = (c, o) => `${c}${Math.round(o * 255).toString(16).padStart(2, '0')}`;
const mix = (a, b, t) => toHex(hex(a).map((v, i) => v + (hex(b)[i] - v) * t));

/** A colour along stops [[offset, colour], ...] at t in 0..1. */
function along(stops, t) {
  for (let i = 1; i < stops.length; i++) {
    const [o0, c0] = stops[i - 1];
    const [o1, c1] = stops[i];
    if (t <= o1) return mix(c0, c1, (t - o0) / (o1 - o0 || 1));
  }
  return stops[stops.length - 1][1];
}

/** A small seeded generator, so every run draws the same field. */
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

const f = (n) => n.toFixed(1);

function bands(out, top, bottom, stops, step = 3) {
  for (let y = top; y < bottom; y += step) {
    out.push(`fill '${along(stops, (y - top) / (bottom - top))}'`, `rectangle 0,${y} ${W},${Math.min(bottom, y + step)}`);
  }
}

function glow(out, x, y, r, colour, core) {
  out.push(`fill '${alpha(colour, 0.07)}'`);
  for (let i = 10; i >= 1; i--) out.push(`circle ${x},${y} ${x + r * (1 + i * 0.3)},${y}`);
  out.push(`fill '${core}'`, `circle ${x},${y} ${x + r},${y}`);
}

function cloud(out, x, y, s, colour, opacity) {
  out.push(`fill '${alpha(colour, opacity)}'`);
  for (const [dx, dy, rx, ry] of [[0, 0, 120, 38], [-90, 10, 80, 28], [95, 8, 90, 30], [20, -26, 70, 36], [-30, -14, 60, 28]]) {
    out.push(`ellipse ${f(x + dx * s)},${f(y + dy * s)} ${f(rx * s)},${f(ry * s)} 0,360`);
  }
}

function hills(out, y, amp, colour, seed, opacity = 1) {
  const r = random(seed);
  let d = `M 0,${H} L 0,${y}`;
  for (let x = 0; x < W; x += 320) {
    const y1 = y - amp * (0.3 + r());
    const y2 = y - amp * (0.2 + r() * 0.6);
    d += ` C ${x + 110},${f(y1)} ${x + 210},${f(y1)} ${x + 320},${f(y2)}`;
  }
  out.push(`fill '${alpha(colour, opacity)}'`, `path '${d} L ${W},${H} Z'`);
}

/** One corn stalk with two leaves and an ear, standing on (x, y), h high. */
function stalk(out, x, y, h, lean, colours, r) {
  const top = [x + lean * h, y - h];
  const w = Math.max(1.2, h / 26);
  out.push(`stroke '${colours.stalk}'`, `stroke-width ${f(w)}`, 'fill none',
    `path 'M ${f(x)},${f(y)} Q ${f(x + lean * h * 0.3)},${f(y - h * 0.6)} ${f(top[0])},${f(top[1])}'`, 'stroke none');
  for (const [at, side] of [[0.45, -1], [0.62, 1], [0.8, -1]]) {
    const bx = x + lean * h * at;
    const by = y - h * at;
    const len = h * (0.42 + r() * 0.18);
    const tip = [bx + side * len, by + len * 0.28];
    out.push(`fill '${colours.leaf}'`,
      `path 'M ${f(bx)},${f(by)} Q ${f(bx + side * len * 0.5)},${f(by - len * 0.35)} ${f(tip[0])},${f(tip[1])} Q ${f(bx + side * len * 0.45)},${f(by - len * 0.1)} ${f(bx)},${f(by + w * 2)} Z'`);
  }
  if (h > 40) {
    const ex = x + lean * h * 0.55 + w * 1.6;
    out.push(`fill '${colours.ear}'`, `ellipse ${f(ex)},${f(y - h * 0.56)} ${f(w * 1.1)},${f(h * 0.065)} 0,360`);
  }
  out.push(`fill '${colours.tassel}'`, `path 'M ${f(top[0])},${f(top[1])} l ${f(-h * 0.035)},${f(-h * 0.05)} l ${f(h * 0.03)},${f(h * 0.02)} l ${f(h * 0.02)},${f(-h * 0.06)} l ${f(h * 0.012)},${f(h * 0.06)} Z'`);
}

function field(out, p) {
  const r = random(7);
  bands(out, HORIZON, H, p.ground, 4);
  // Rows from the back to the front: smaller, paler and denser far away.
  const rows = 26;
  for (let i = 0; i < rows; i++) {
    const t = i / (rows - 1);
    const y = HORIZON + 8 + (H + 160 - HORIZON) * t ** 1.7;
    const h = 26 + 330 * t ** 1.9;
    const gap = 12 + 70 * t ** 1.6;
    const fade = 1 - t;
    const colours = {
      stalk: mix(p.stalk, p.haze, fade * 0.75),
      leaf: mix(i % 2 ? p.leaf : p.leaf2, p.haze, fade * 0.7),
      ear: mix(p.ear, p.haze, fade * 0.6),
      tassel: mix(p.tassel, p.haze, fade * 0.6),
    };
    for (let x = -40 + r() * gap; x < W + 40; x += gap * (0.8 + r() * 0.4)) {
      stalk(out, x, y, h * (0.85 + r() * 0.3), p.lean * (0.7 + r() * 0.6), colours, r);
    }
    if (i === 15) scarecrow(out, 1230, y - 6, p);
  }
}

function scarecrow(out, x, y, p) {
  const c = p.scarecrow;
  out.push('push graphic-context');
  // Post and cross beam.
  out.push(`fill '${c.wood}'`, `rectangle ${x - 7},${y - 330} ${x + 7},${y}`, `rectangle ${x - 150},${y - 262} ${x + 150},${y - 250}`);
  // Coat with sleeves along the beam, a patch and a rope belt.
  out.push(`fill '${c.coat}'`,
    `path 'M ${x - 58},${y - 266} L ${x + 58},${y - 266} L ${x + 72},${y - 120} L ${x + 20},${y - 110} L ${x},${y - 130} L ${x - 20},${y - 110} L ${x - 72},${y - 120} Z'`,
    `path 'M ${x - 58},${y - 268} L ${x - 140},${y - 266} L ${x - 136},${y - 240} L ${x - 56},${y - 226} Z'`,
    `path 'M ${x + 58},${y - 268} L ${x + 140},${y - 266} L ${x + 136},${y - 240} L ${x + 56},${y - 226} Z'`);
  out.push(`fill '${c.patch}'`, `rectangle ${x + 18},${y - 200} ${x + 44},${y - 174}`);
  out.push(`fill '${c.rope}'`, `rectangle ${x - 64},${y - 160} ${x + 64},${y - 152}`);
  // Straw at the cuffs, the collar and the hem.
  out.push(`stroke '${c.straw}'`, 'stroke-width 4', 'stroke-linecap round');
  for (const s of [-1, 1]) {
    for (let k = 0; k < 5; k++) out.push(`line ${x + s * 138},${y - 254 + k * 4} ${x + s * (160 + k * 3)},${y - 262 + k * 9}`);
  }
  for (let k = 0; k < 7; k++) out.push(`line ${x - 48 + k * 16},${y - 116} ${x - 54 + k * 18},${y - 92 + (k % 2) * 8}`);
  out.push('stroke none');
  // Head of sacking with stitched eyes and smile, under a wide hat.
  out.push(`fill '${c.head}'`, `circle ${x},${y - 304} ${x + 36},${y - 304}`);
  out.push(`fill '${c.stitch}'`, `circle ${x - 12},${y - 310} ${x - 7},${y - 310}`, `circle ${x + 12},${y - 310} ${x + 17},${y - 310}`);
  out.push(`stroke '${c.stitch}'`, 'stroke-width 3', 'fill none', `path 'M ${x - 14},${y - 290} Q ${x},${y - 280} ${x + 14},${y - 290}'`, 'stroke none');
  out.push(`fill '${c.hat}'`, `ellipse ${x},${y - 334} 66,12 0,360`,
    `path 'M ${x - 34},${y - 336} Q ${x - 30},${y - 388} ${x + 4},${y - 392} Q ${x + 34},${y - 386} ${x + 34},${y - 336} Z'`);
  out.push(`fill '${c.band}'`, `rectangle ${x - 33},${y - 350} ${x + 34},${y - 340}`);
  // A crow resting on the arm.
  crow(out, x + 104, y - 264, 0.55, p.bird);
  out.push('pop graphic-context');
}

/** A small perched crow, facing left, feet on (x, y). */
function crow(out, x, y, s, colour) {
  const P = (px, py) => `${f(x + px * s)},${f(y + py * s)}`;
  out.push(`fill '${colour}'`,
    `path 'M ${P(-60, -60)} C ${P(-40, -95)} ${P(10, -100)} ${P(30, -60)} L ${P(90, -20)} L ${P(70, -12)} C ${P(30, -10)} ${P(-10, -4)} ${P(-40, -30)} Z'`,
    `circle ${P(-58, -72)} ${P(-34, -72)}`,
    `path 'M ${P(-80, -78)} L ${P(-108, -70)} L ${P(-80, -64)} Z'`,
    `rectangle ${P(-18, -12)} ${P(-12, 0)}`, `rectangle ${P(0, -12)} ${P(6, 0)}`);
}

/** A band of mist whose opacity rises and falls softly across its height. */
function mist(out, y, h, colour, opacity) {
  // Nested strips, each a little narrower: no seams between them, and a soft edge.
  const steps = 16;
  const each = 1 - (1 - opacity) ** (1 / steps);
  for (let k = 0; k < steps; k++) {
    const d = (h / 2) * (1 - k / steps);
    out.push(`fill '${alpha(colour, each)}'`, `rectangle 0,${f(y + h / 2 - d)} ${W},${f(y + h / 2 + d)}`);
  }
}

function flyingBird(out, x, y, s, colour) {
  out.push(`stroke '${colour}'`, `stroke-width ${f(2.4 * s)}`, 'fill none', 'stroke-linecap round',
    `path 'M ${f(x - 16 * s)},${f(y - 4 * s)} Q ${f(x - 8 * s)},${f(y - 10 * s)} ${f(x)},${f(y)} Q ${f(x + 8 * s)},${f(y - 10 * s)} ${f(x + 16 * s)},${f(y - 4 * s)}'`, 'stroke none');
}

const SCARECROW = { wood: '#4a3322', rope: '#c9a25a', straw: '#e8c36a', head: '#d9b27c', stitch: '#3b2a1c', band: '#7a2e2a' };

const SCENES = {
  'field-1': {
    // Sunset: a low sun, warm sky, glowing field.
    sky: [[0, '#1d1a4a'], [0.45, '#7a3f78'], [0.8, '#f07a4a'], [1, '#ffc56b']],
    ground: [[0, '#6b4a2a'], [1, '#20140e']],
    haze: '#e98a5a', stalk: '#4b3a17', leaf: '#6c6a22', leaf2: '#7f7526', ear: '#d9a441', tassel: '#c9a04a',
    lean: 0.05, bird: '#141018',
    scarecrow: { ...SCARECROW, coat: '#3d4f7a', patch: '#b8543c', hat: '#5a3b24' },
    extra(out) {
      glow(out, 700, HORIZON - 40, 90, '#ffd27a', '#fff1c2');
      hills(out, HORIZON - 10, 60, '#5a2f52', 11, 0.85);
      hills(out, HORIZON + 10, 40, '#3b2341', 12);
      cloud(out, 420, 230, 1.4, '#f3a07a', 0.35);
      cloud(out, 1480, 170, 1.1, '#c77ba0', 0.3);
      for (const [x, y, s] of [[980, 300, 1.2], [1040, 270, 0.9], [1100, 320, 1]]) flyingBird(out, x, y, s, '#2a1a2e');
    },
  },
  'field-2': {
    // Misty morning: a pale sun, soft greens, bands of mist.
    sky: [[0, '#9fb7c9'], [0.6, '#d8e0df'], [1, '#f3eedd']],
    ground: [[0, '#9aa58a'], [1, '#3a4a30']],
    haze: '#dfe4df', stalk: '#556b3a', leaf: '#6f8f46', leaf2: '#7fa052', ear: '#c9b066', tassel: '#b9b07a',
    lean: -0.03, bird: '#1d2226',
    scarecrow: { ...SCARECROW, coat: '#8a4a3a', patch: '#3f6a8a', hat: '#6a5238' },
    extra(out) {
      glow(out, 1420, 260, 38, '#fffbe8', '#fffdf3');
      hills(out, HORIZON - 20, 80, '#b7c4c4', 21, 0.9);
      hills(out, HORIZON, 46, '#a2b2ac', 22);
      cloud(out, 520, 190, 1.6, '#ffffff', 0.35);
    },
    after(out) {
      for (const [y, h, o] of [[HORIZON - 90, 200, 0.75], [HORIZON + 20, 220, 0.55], [HORIZON + 170, 260, 0.4], [HORIZON + 340, 300, 0.25]]) mist(out, y, h, '#f4f2ea', o);
    },
  },
  'field-3': {
    // Storm: dark clouds, a lightning bolt, rain and a bent field.
    sky: [[0, '#151a26'], [0.5, '#2c3444'], [1, '#55606a']],
    ground: [[0, '#3d4232'], [1, '#12150f']],
    haze: '#4f5a60', stalk: '#2e3a22', leaf: '#3f5a2a', leaf2: '#4a6630', ear: '#8f7c3e', tassel: '#8a8050',
    lean: 0.16, bird: '#0b0d10',
    scarecrow: { ...SCARECROW, coat: '#5a2f2f', patch: '#8a8a5a', hat: '#2e241c', head: '#a88a62', straw: '#b8995a' },
    extra(out) {
      hills(out, HORIZON - 10, 60, '#262d36', 31);
      hills(out, HORIZON + 10, 36, '#1e242b', 32);
      for (const [x, y, s, c, o] of [[300, 120, 2.2, '#3a4150', 0.9], [900, 80, 2.6, '#303746', 0.95], [1550, 140, 2.3, '#3a4150', 0.9], [650, 260, 1.6, '#454d5c', 0.8], [1250, 250, 1.8, '#424a58', 0.8]]) cloud(out, x, y, s, c, o);
      out.push("fill '#fdf6c8'", "path 'M 1510,250 L 1462,380 L 1500,376 L 1444,520 L 1540,352 L 1502,356 L 1552,250 Z'");
      glow(out, 1500, 380, 8, '#fdf6c8', '#fdf6c8');
    },
    after(out) {
      const r = random(99);
      out.push(`stroke '${alpha('#c8d2dc', 0.28)}'`, 'stroke-width 1.6');
      for (let i = 0; i < 420; i++) {
        const x = r() * (W + 200) - 100;
        const y = r() * H;
        out.push(`line ${f(x)},${f(y)} ${f(x - 14)},${f(y + 44)}`);
      }
      out.push('stroke none');
    },
  },
};

export function drawScene(name) {
  const p = SCENES[name];
  const out = [`viewbox 0 0 ${W} ${H}`, 'stroke none'];
  bands(out, 0, HORIZON + 60, p.sky);
  p.extra(out);
  field(out, p);
  p.after?.(out);
  return `${out.join('\n')}\n`;
}

export const SCENE_NAMES = Object.keys(SCENES);
export const SCENE_SIZE = { width: W, height: H };
