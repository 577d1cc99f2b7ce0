import { describe, expect, it, vi } from 'vitest';
import { saveToDownloads, type DownloadsShell, type SaveDeps } from './saveToDownloads';

const NOW = 1_700_000_000_000;
const bytes = new Uint8Array([1, 2, 3]);

function shellDeps(taken: string[], failReveal = false) {
  const written: string[] = [];
  const revealed: string[] = [];
  const shell: DownloadsShell = {
    exists: async (name) => taken.includes(name),
    write: async (name) => void written.push(name),
    pathOf: async (name) => `/home/u/Downloads/${name}`,
    reveal: async (path) => {
      if (failReveal) throw new Error('no file manager');
      revealed.push(path);
    },
  };
  const deps = { shell: async () => shell, now: () => NOW, document, url: URL, setTimeout: () => 0 } as SaveDeps;
  return { deps, written, revealed };
}

describe('saving a received file', () => {
  it('writes a safe name into Downloads, a taken one with the time, and reveals it', async () => {
    const first = shellDeps([]);
    expect(await saveToDownloads('a:b?.png', bytes, 'image/png', first.deps)).toBe('/home/u/Downloads/a_b_.png');
    expect([first.written, first.revealed]).toEqual([['a_b_.png'], ['/home/u/Downloads/a_b_.png']]);
    const second = shellDeps(['a_b_.png', `a_b_-${NOW.toString(36)}.png`]);
    expect(await saveToDownloads('a:b?.png', bytes, 'image/png', second.deps)).toBe(`/home/u/Downloads/a_b_-${NOW.toString(36)}.png`);
    const long = shellDeps([`${'n'.repeat(120)}`]);
    await saveToDownloads('n'.repeat(200), bytes, 'text/plain', long.deps);
    expect(long.written).toEqual([`${'n'.repeat(120)}-${NOW.toString(36)}`]);
  });

  it('returns the path when revealing fails, and passes on a failed write', async () => {
    const quiet = shellDeps([], true);
    expect(await saveToDownloads('x.txt', bytes, 'text/plain', quiet.deps)).toBe('/home/u/Downloads/x.txt');
    const broken = shellDeps([]);
    const shell = await broken.deps.shell();
    shell!.write = async () => {
      throw new Error('disk full');
    };
    await expect(saveToDownloads('x.txt', bytes, 'text/plain', { ...broken.deps, shell: async () => shell })).rejects.toThrow('disk full');
  });

  it('in a browser clicks a download link of the safe name and revokes its address 10 s later', async () => {
    const clicked: Array<[string, string]> = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push([this.download, this.href]);
    });
    const timers: Array<[() => void, number]> = [];
    const url = { createObjectURL: vi.fn(() => 'blob:saved'), revokeObjectURL: vi.fn() };
    const deps: SaveDeps = { shell: async () => null, now: () => NOW, document, url, setTimeout: (run, ms) => timers.push([run, ms]) };
    expect(await saveToDownloads('con.txt', bytes, 'text/plain', deps)).toBe('_con.txt');
    expect(clicked).toEqual([['_con.txt', 'blob:saved']]);
    expect((url.createObjectURL.mock.calls[0] as unknown as [Blob])[0].type).toBe('text/plain');
    expect(timers.map(([, ms]) => ms)).toEqual([10_000]);
    expect(url.revokeObjectURL).not.toHaveBeenCalled();
    timers[0]![0]();
    expect(url.revokeObjectURL).toHaveBeenCalledWith('blob:saved');
    click.mockRestore();
  });
});
