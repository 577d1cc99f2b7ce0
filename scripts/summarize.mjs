// Sums the result files of every test runner into one closing line.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const total = { passed: 0, failed: 0, skipped: 0 };
const add = (p, f, s) => { total.passed += p; total.failed += f; total.skipped += s; };

function vitest(file) {
  const r = JSON.parse(readFileSync(file, 'utf8'));
  // A file that fails to load counts as a failure even though it ran no test.
  const brokenFiles = r.testResults.filter((t) => t.status === 'failed' && t.assertionResults.length === 0).length;
  add(r.numPassedTests, r.numFailedTests + brokenFiles, r.numPendingTests + r.numTodoTests);
}

function junit(file) {
  const xml = readFileSync(file, 'utf8');
  // ctest writes one <testsuite>; GoogleTest's own report sums its suites in a <testsuites> root.
  const suite = xml.match(/<testsuites?\b[^>]*>/)?.[0] ?? '';
  const attr = (n) => Number(suite.match(new RegExp(`\\b${n}="(\\d+)"`))?.[1] ?? 0);
  const failed = attr('failures') + attr('errors');
  const skipped = attr('skipped') + attr('disabled');
  add(attr('tests') - failed - skipped, failed, skipped);
}

function tap(file) {
  const text = readFileSync(file, 'utf8');
  const n = (k) => Number(text.match(new RegExp(`^# ${k} (\\d+)$`, 'm'))?.[1] ?? 0);
  add(n('pass'), n('fail') + n('cancelled'), n('skipped') + n('todo'));
}

const runners = [
  ['web.json', vitest],
  ['devserver.json', vitest],
  ['native.xml', junit],
  ['windows.xml', junit],
  ['e2e.tap', tap],
];
for (const [name, read] of runners) {
  const file = join(dir, name);
  if (!existsSync(file)) {
    console.error(`summary: ${name} missing: that runner did not report`);
    add(0, 1, 0);
    continue;
  }
  try {
    read(file);
  } catch (e) {
    console.error(`summary: ${name} unreadable: ${e.message}`);
    add(0, 1, 0);
  }
}
const runnerFailures = existsSync(join(dir, 'failed-runners')) && total.failed === 0 ? 1 : 0;
total.failed += runnerFailures;
// The last line is the plain count CI reads; tests left out are said on the line before it.
if (total.skipped) console.log(`${total.skipped} skipped or marked todo`);
console.log(`${total.passed} passed, ${total.failed} failed`);
process.exit(total.failed ? 1 : 0);
