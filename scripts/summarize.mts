// Sums the result files of every test runner into one closing line, naming each failed test first.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

/** One runner's counts and the names of its failed tests. */
export interface RunnerResult {
  passed: number;
  failed: number;
  skipped: number;
  names: string[];
}

interface VitestReport {
  numPassedTests: number;
  numFailedTests: number;
  numPendingTests: number;
  numTodoTests: number;
  testResults: { name: string; status: string; assertionResults: { status: string; fullName: string }[] }[];
}

export function vitest(text: string, root = process.cwd()): RunnerResult {
  const r = JSON.parse(text) as VitestReport;
  const names: string[] = [];
  let brokenFiles = 0;
  for (const f of r.testResults) {
    const path = f.name.replace(`${root}/`, '');
    // A file that fails to load counts as a failure even though it ran no test.
    if (f.status === 'failed' && f.assertionResults.length === 0) {
      brokenFiles += 1;
      names.push(`${path} (did not load)`);
    }
    for (const a of f.assertionResults) if (a.status === 'failed') names.push(`${path} › ${a.fullName}`);
  }
  return { passed: r.numPassedTests, failed: r.numFailedTests + brokenFiles, skipped: r.numPendingTests + r.numTodoTests, names };
}

const xmlText = (s: string) => s.replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');

export function junit(xml: string): RunnerResult {
  // ctest writes one <testsuite>; GoogleTest's own report sums its suites in a <testsuites> root.
  const suite = xml.match(/<testsuites?\b[^>]*>/)?.[0] ?? '';
  const attr = (n: string) => Number(suite.match(new RegExp(`\\b${n}="(\\d+)"`))?.[1] ?? 0);
  const failed = attr('failures') + attr('errors');
  const skipped = attr('skipped') + attr('disabled');
  const names: string[] = [];
  for (const m of xml.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    if (!/<(failure|error)\b/.test(m[2] ?? '') && !/\bstatus="fail/.test(m[1])) continue;
    const name = m[1].match(/\bname="([^"]*)"/)?.[1] ?? '?';
    const cls = m[1].match(/\bclassname="([^"]*)"/)?.[1];
    names.push(xmlText(cls && cls !== name ? `${cls}.${name}` : name));
  }
  return { passed: attr('tests') - failed - skipped, failed, skipped, names };
}

/** Node's TAP: subtests are announced by "# Subtest:", reported by an indented "not ok" once done, then their location. */
export function tapFailures(text: string, root = process.cwd()): string[] {
  const stack: string[] = [];
  const found: { depth: number; key: string; file: string }[] = [];
  let open: (typeof found)[number] | null = null;
  for (const line of text.split('\n')) {
    const sub = line.match(/^( *)# Subtest: (.*)$/);
    if (sub) {
      const depth = sub[1].length / 4;
      stack.length = depth;
      stack[depth] = sub[2];
      continue;
    }
    const at = line.match(/^ *location: '(.*?)(?::\d+){0,2}'$/);
    if (open && at) {
      open.file = at[1]!.replace(`${root}/`, '');
      open = null;
      continue;
    }
    const bad = line.match(/^( *)not ok \d+ - (.*?)(?: # .*)?$/);
    if (!bad) continue;
    const depth = bad[1].length / 4;
    const key = [...stack.slice(0, depth), bad[2]].join(' › ');
    // A suite fails when a test inside it failed; only the innermost failures are named.
    if (found.some((f) => f.depth > depth && f.key.startsWith(`${key} › `))) continue;
    open = { depth, key, file: '' };
    found.push(open);
  }
  return found.map((f) => (f.file ? `${f.file} › ${f.key}` : f.key));
}

/** Passed tests in a report without totals: "ok" lines of subtests that announced no subtests of their own. */
function tapLeavesPassed(text: string): number {
  const hasChildren: boolean[] = [];
  let passed = 0;
  for (const line of text.split('\n')) {
    const sub = line.match(/^( *)# Subtest: /);
    if (sub) {
      const depth = sub[1].length / 4;
      hasChildren[depth] = false;
      if (depth > 0) hasChildren[depth - 1] = true;
      continue;
    }
    const ok = line.match(/^( *)ok \d+ - .*?(# SKIP|# TODO)?$/);
    if (ok && !ok[2] && !hasChildren[ok[1].length / 4]) passed += 1;
  }
  return passed;
}

export function tap(text: string): RunnerResult {
  const names = tapFailures(text);
  // A runner stopped part way (killed, out of memory) writes no totals: what it did report still counts.
  if (!/^# pass \d+$/m.test(text)) {
    return { passed: tapLeavesPassed(text), failed: names.length + 1, skipped: 0, names: [...names, 'the report ends before its totals: the runner was stopped'] };
  }
  const n = (k: string) => Number(text.match(new RegExp(`^# ${k} (\\d+)$`, 'm'))?.[1] ?? 0);
  return { passed: n('pass'), failed: n('fail') + n('cancelled'), skipped: n('skipped') + n('todo'), names };
}

const runners: [string, string, (text: string) => RunnerResult][] = [
  ['web unit', 'web.json', vitest],
  ['devserver unit', 'devserver.json', vitest],
  ['native unit', 'native.xml', junit],
  ['windows unit (wine)', 'windows.xml', junit],
  ['end-to-end (window)', 'e2e-window.tap', tap],
  ['end-to-end (browser)', 'e2e-browser.tap', tap],
];

/** Reads every runner's report in `dir`, prints the failed tests and the closing line; true when all passed. */
export function summarize(dir: string): boolean {
  const total = { passed: 0, failed: 0, skipped: 0 };
  // "runner: test" for every failed test, in the order the runners report.
  const failures: string[] = [];
  for (const [runner, name, read] of runners) {
    const file = join(dir, name);
    let r: RunnerResult;
    if (!existsSync(file)) r = { passed: 0, failed: 1, skipped: 0, names: [`${name} missing: the runner did not report`] };
    else {
      try {
        r = read(readFileSync(file, 'utf8'));
      } catch (e) {
        r = { passed: 0, failed: 1, skipped: 0, names: [`${name} unreadable: ${(e as Error).message}`] };
      }
    }
    total.passed += r.passed;
    total.failed += r.failed;
    total.skipped += r.skipped;
    if (r.failed && r.names.length === 0) r.names.push(`${r.failed} failed (no names in ${name})`);
    for (const t of r.names) failures.push(`${runner}: ${t}`);
  }
  const brokenRunners = existsSync(join(dir, 'failed-runners'))
    ? readFileSync(join(dir, 'failed-runners'), 'utf8').split('\n').filter(Boolean)
    : [];
  // A runner that exited non-zero with no failed test of its own (a type error, a crash after its tests) still fails the run.
  for (const r of brokenRunners) {
    if (failures.some((f) => f.startsWith(`${r}: `))) continue;
    failures.push(`${r}: the runner exited non-zero`);
    total.failed += 1;
  }
  if (failures.length) {
    console.log('failed:');
    for (const f of failures) console.log(`  ${f}`);
  }
  // The last line is the plain count CI reads; tests left out are said on the line before it.
  if (total.skipped) console.log(`${total.skipped} skipped or marked todo`);
  console.log(`${total.passed} passed, ${total.failed} failed`);
  return total.failed === 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exit(summarize(process.argv[2]!) ? 0 : 1);
