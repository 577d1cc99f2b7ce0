import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { ACCENTS, BACKGROUNDS } from './tints';

// The test run leaves stylesheets out of modules, so they are read as files.
const css = (name: string) => readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'css', name), 'utf8');
const tokens = css('tokens.css');
const tints = css('tints.css');

/** The custom properties a rule of `css` with exactly `selector` sets. */
function rule(sheet: string, selector: string): Record<string, string> {
  const at = sheet.indexOf(`${selector} {`);
  if (at < 0) return {};
  const body = sheet.slice(sheet.indexOf('{', at) + 1, sheet.indexOf('}', at));
  return Object.fromEntries([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2]!.trim()]));
}

describe('the tint lists and the stylesheet', () => {
  it('give every accent but the default a rule of its own, whose accent is the swatch colour', () => {
    expect(rule(tokens, ':root')['--accent']).toBe(ACCENTS[0]!.color);
    for (const { id, color } of ACCENTS.slice(1)) {
      const r = rule(tints, `:root[data-accent="${id}"]`);
      expect(Object.keys(r).sort(), id).toEqual(['--accent', '--accent-2', '--accent-ink', '--accent-soft']);
      expect(r['--accent'], id).toBe(color);
    }
  });

  it('give every background but the default a dark and a light rule; the swatch is the dark --panel-3', () => {
    expect(rule(tokens, ':root')['--panel-3']).toBe(BACKGROUNDS[0]!.color);
    for (const { id, color } of BACKGROUNDS.slice(1)) {
      const dark = rule(tints, `:root[data-bg="${id}"]:not([data-theme="light"])`);
      expect(dark['--panel-3'], id).toBe(color);
      expect(Object.keys(dark), id).toHaveLength(8);
      const light = rule(tints, `:root[data-theme="light"][data-bg="${id}"]`);
      // The light theme keeps its white panels under every tint.
      expect(Object.keys(light).sort(), id).toEqual(['--bg', '--border', '--border-2', '--panel-2', '--panel-3']);
    }
  });
});
