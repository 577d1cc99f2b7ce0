// Renders the interface's pictures from their drawings with ImageMagick: the three background
// pictures, the mascot and the logo into pictures/built/ (imported by the interface, so the build
// hashes them), the favicon into public/. Skips the work when the drawings did not change.
//   node web/pictures/render.mjs
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { drawFavicon, drawLogo, drawMascot } from './marks.mjs';
import { SCENE_NAMES, SCENE_SIZE, drawScene } from './scene.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const built = join(here, 'built');
const pub = join(here, '..', 'public');
const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
const run = promisify(execFile);

const pictures = [
  ...SCENE_NAMES.map((name) => ({ file: join(built, `${name}.webp`), size: SCENE_SIZE, draw: () => drawScene(name), out: ['-quality', '82', '-define', 'webp:method=6'] })),
  { file: join(built, 'lune.png'), size: { width: 738, height: 635 }, draw: drawMascot, alpha: true },
  { file: join(built, 'logo.png'), size: { width: 720, height: 235 }, draw: () => drawLogo(FONT), alpha: true },
  { file: join(pub, 'favicon.png'), size: { width: 64, height: 64 }, draw: () => drawFavicon(64), alpha: true },
];

const sources = ['render.mjs', 'scene.mjs', 'marks.mjs'].map((f) => readFileSync(join(here, f)));
const digest = createHash('sha256').update(Buffer.concat(sources)).digest('hex');
const stamp = join(built, '.stamp');
const current = existsSync(stamp) && readFileSync(stamp, 'utf8') === digest && pictures.every((p) => existsSync(p.file));
if (!current) {
  if (!existsSync(FONT)) throw new Error(`the logo needs ${FONT} (Debian: fonts-dejavu-core)`);
  mkdirSync(built, { recursive: true });
  mkdirSync(pub, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), 'parlune-pictures-'));
  await Promise.all(
    pictures.map(async (p) => {
      const mvg = join(work, `${basename(p.file)}.mvg`);
      writeFileSync(mvg, p.draw());
      const format = p.file.endsWith('.png') ? `PNG32:${p.file}` : p.file;
      const background = p.alpha ? ['-background', 'none'] : [];
      // Fixed metadata, so the same drawing always gives the same bytes.
      await run('convert', [...background, '-size', `${p.size.width}x${p.size.height}`, `mvg:${mvg}`, '-strip', '-define', 'png:exclude-chunks=date,time', ...(p.out ?? []), format]);
    }),
  ).finally(() => rmSync(work, { recursive: true, force: true }));
  writeFileSync(stamp, digest);
  console.log('pictures: rendered');
}
