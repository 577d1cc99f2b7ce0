// What a program and all of its processes hold and spend, read from /proc. Memory three ways:
// summed RSS (counts shared pages once per process), PSS (shares them out), and distinct physical
// pages (each page frame once, whoever maps it: stable when other programs share the file pages).
import { closeSync, openSync, readdirSync, readFileSync, readSync } from 'node:fs';

const PAGE = 4096;
export const TICKS_PER_SECOND = 100; // clock ticks of /proc/<pid>/stat on Linux

/** The pid and all of its descendants that live now. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(d)]);
    } catch {
      // gone meanwhile
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]!) ?? []));
  return out;
}

function rollup(pid: number): Map<string, number> {
  const out = new Map<string, number>();
  try {
    for (const m of readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').matchAll(/^(\w+):\s+(\d+) kB/gm)) out.set(m[1]!, Number(m[2]));
  } catch {
    // gone meanwhile
  }
  return out;
}

/** Present page frames of one process (needs root for the frame numbers). */
function framesOf(pid: number, into: Set<number>): void {
  let maps: string;
  let fd: number;
  try {
    maps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    fd = openSync(`/proc/${pid}/pagemap`, 'r');
  } catch {
    return;
  }
  try {
    // Only ranges with resident pages: the engine reserves many GB it never touches.
    let range: [number, number] | null = null;
    for (const line of maps.split('\n')) {
      const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (head) {
        range = [Number.parseInt(head[1]!, 16) / PAGE, Number.parseInt(head[2]!, 16) / PAGE];
        continue;
      }
      if (!range || !line.startsWith('Rss:') || /^Rss:\s+0 kB/.test(line)) continue;
      const [first, end] = range;
      range = null;
      const buf = Buffer.alloc((end - first) * 8);
      let got = 0;
      try {
        got = readSync(fd, buf, 0, buf.length, first * 8);
      } catch {
        continue; // e.g. [vsyscall]
      }
      for (let off = 0; off + 8 <= got; off += 8) {
        const high = buf.readUInt32LE(off + 4);
        if ((high & 0x80000000) === 0) continue; // not present
        const pfn = (high & 0x7fffff) * 2 ** 32 + buf.readUInt32LE(off);
        if (pfn !== 0) into.add(pfn);
      }
    }
  } finally {
    closeSync(fd);
  }
}

export interface Memory {
  distinctMiB: number;
  pssMiB: number;
  pssAnonMiB: number;
  rssMiB: number;
}

export function memoryOf(pids: readonly number[]): Memory {
  const frames = new Set<number>();
  let pss = 0;
  let pssAnon = 0;
  let rss = 0;
  for (const pid of pids) {
    framesOf(pid, frames);
    const r = rollup(pid);
    pss += r.get('Pss') ?? 0;
    pssAnon += r.get('Pss_Anon') ?? 0;
    rss += r.get('Rss') ?? 0;
  }
  if (frames.size === 0) throw new Error('no page frames readable: distinct pages need root');
  return { distinctMiB: (frames.size * PAGE) / 2 ** 20, pssMiB: pss / 1024, pssAnonMiB: pssAnon / 1024, rssMiB: rss / 1024 };
}

/** User + system CPU ticks of each process. */
export function cpuTicks(pids: readonly number[]): Map<number, number> {
  const out = new Map<number, number>();
  for (const pid of pids) {
    try {
      const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
      out.set(pid, Number(f[11]) + Number(f[12]));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

/** CPU ticks per thread name over all the processes' threads ("process/thread" keys). */
export function threadTicks(pids: readonly number[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const pid of pids) {
    let tids: string[];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const proc = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${proc}/${name}`;
        out.set(key, (out.get(key) ?? 0) + Number(f[11]) + Number(f[12]));
      } catch {
        // gone meanwhile
      }
    }
  }
  return out;
}

/** CPU use of a program's whole tree over `ms`, as a share of one core, and its busiest threads. */
export async function cpuOver(root: number, ms: number): Promise<{ cores: number; threads: Array<[string, number]> }> {
  const before = cpuTicks(processTree(root));
  const threadsBefore = threadTicks(processTree(root));
  await new Promise((r) => setTimeout(r, ms));
  // Processes that ended meanwhile took their ticks with them; ones that began count from zero.
  const pids = processTree(root);
  let ticks = 0;
  for (const [pid, t] of cpuTicks(pids)) ticks += t - (before.get(pid) ?? 0);
  const threads = [...threadTicks(pids)]
    .map(([k, v]): [string, number] => [k, (v - (threadsBefore.get(k) ?? 0)) / TICKS_PER_SECOND / (ms / 1000)])
    .filter(([, v]) => v > 0)
    .sort((a, b) => b[1] - a[1]);
  return { cores: ticks / TICKS_PER_SECOND / (ms / 1000), threads };
}

export const median = (xs: readonly number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

/** What kind of engine process a pid is, from its command line: browser (the root), renderer, gpu, network, audio, … */
export function processKind(pid: number, root: number): string {
  if (pid === root) return 'browser';
  let argv: string[];
  try {
    // The engine's helpers rewrite their command line into one line, the arguments split by spaces.
    argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  } catch {
    return 'gone';
  }
  const flag = (name: string) => argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
  const type = flag('type');
  if (!type) return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  if (type === 'utility') {
    const sub = flag('utility-sub-type') ?? '';
    return /network/i.test(sub) ? 'network' : /audio/i.test(sub) ? 'audio' : /storage/i.test(sub) ? 'storage' : `utility ${sub}`;
  }
  return type === 'gpu-process' ? 'gpu' : type;
}

export interface TreeCpu {
  /** Share of one core, the whole tree. */
  cores: number;
  /** Share of one core by process kind, busiest first. */
  kinds: Array<[string, number]>;
  /** Share of one core by "process kind/thread name", busiest first. */
  threads: Array<[string, number]>;
}

function kindTicks(root: number): { byPid: Map<number, number>; kinds: Map<number, string>; threads: Map<string, number> } {
  const pids = processTree(root);
  const kinds = new Map(pids.map((p) => [p, processKind(p, root)]));
  const threads = new Map<string, number>();
  for (const pid of pids) {
    let tids: string[];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${kinds.get(pid)}/${name}`;
        threads.set(key, (threads.get(key) ?? 0) + Number(f[11]) + Number(f[12]));
      } catch {
        // gone meanwhile
      }
    }
  }
  return { byPid: cpuTicks(pids), kinds, threads };
}

/** CPU of a program's whole tree over `ms`, by process kind and by thread; processes that end or begin meanwhile count. */
export async function treeCpuOver(root: number, ms: number): Promise<TreeCpu> {
  const before = kindTicks(root);
  await new Promise((r) => setTimeout(r, ms));
  const after = kindTicks(root);
  const share = (ticks: number) => ticks / TICKS_PER_SECOND / (ms / 1000);
  const kinds = new Map<string, number>();
  let total = 0;
  for (const [pid, t] of after.byPid) {
    const d = t - (before.byPid.get(pid) ?? 0);
    total += d;
    const kind = after.kinds.get(pid) ?? 'gone';
    kinds.set(kind, (kinds.get(kind) ?? 0) + d);
  }
  const sorted = (m: Map<string, number>) => [...m].map(([k, v]): [string, number] => [k, share(v)]).filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]);
  const threads = new Map([...after.threads].map(([k, v]) => [k, v - (before.threads.get(k) ?? 0)]));
  return { cores: share(total), kinds: sorted(kinds), threads: sorted(threads) };
}
