import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it, mock } from 'node:test';
import { junit, summarize, tap, vitest } from '../../scripts/summarize.mts';
import { REPO } from './lib/paths.ts';

const FIXTURE = 'tests/e2e/fixtures/summary/failing.mjs';

/** What node's own test runner writes for the fixture, exactly as the end-to-end runner asks for it. */
function realTap(): string {
  // Without the parent runner's context the child reports on its own, as the end-to-end runner's child does.
  const { NODE_TEST_CONTEXT: _, ...env } = process.env;
  try {
    execFileSync(process.execPath, ['--test', '--test-reporter=tap', FIXTURE], { cwd: REPO, encoding: 'utf8', env });
  } catch (e) {
    return (e as { stdout: string }).stdout;
  }
  assert.fail('the fixture has failing tests');
}

const vitestReport = JSON.stringify({
  numPassedTests: 3,
  numFailedTests: 1,
  numPendingTests: 0,
  numTodoTests: 1,
  testResults: [
    { name: `${REPO}/web/src/a.test.ts`, status: 'failed', assertionResults: [{ status: 'passed', fullName: 'a ok' }, { status: 'failed', fullName: 'a reads b' }] },
    { name: `${REPO}/web/src/broken.test.ts`, status: 'failed', assertionResults: [] },
  ],
});

const ctestReport = `<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="3" failures="1" disabled="0" skipped="0">
  <testcase name="semver" classname="semver" time="0.01" status="run"/>
  <testcase name="scope_check" classname="scope_check" time="0.2" status="fail">
    <failure message="Failed"/>
  </testcase>
  <testcase name="siphash" classname="siphash" time="0.01" status="run"/>
</testsuite>`;

const gtestReport = `<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="2" failures="1" disabled="0" errors="0" name="AllTests">
  <testsuite name="Registry" tests="2" failures="1">
    <testcase name="KeepsValue" status="run" result="completed" classname="Registry"/>
    <testcase name="Reads&quot;Quoted&quot;" status="run" result="completed" classname="Registry">
      <failure message="x"><![CDATA[x]]></failure>
    </testcase>
  </testsuite>
</testsuites>`;

describe('the test summary', () => {
  it('names the innermost failed tests of node\'s runner with their file', () => {
    const r = tap(realTap());
    assert.deepEqual([r.passed, r.failed], [1, 2]);
    assert.deepEqual(r.names, [`${FIXTURE} › outer › fails at the top`, `${FIXTURE} › outer › inner › fails deeper`]);
  });

  it('counts a report cut off before its totals as failed, keeping what it did report', () => {
    const whole = realTap();
    const r = tap(whole.slice(0, whole.indexOf('\n# tests')));
    assert.deepEqual([r.passed, r.failed], [1, 3]);
    assert.deepEqual(r.names, [
      `${FIXTURE} › outer › fails at the top`,
      `${FIXTURE} › outer › inner › fails deeper`,
      'the report ends before its totals: the runner was stopped',
    ]);
  });

  it('names failed vitest tests, files that did not load, and failed ctest and GoogleTest cases', () => {
    assert.deepEqual(vitest(vitestReport, REPO), {
      passed: 3,
      failed: 2,
      skipped: 1,
      names: ['web/src/a.test.ts › a reads b', 'web/src/broken.test.ts (did not load)'],
    });
    assert.deepEqual(junit(ctestReport), { passed: 2, failed: 1, skipped: 0, names: ['scope_check'] });
    assert.deepEqual(junit(gtestReport), { passed: 1, failed: 1, skipped: 0, names: ['Registry.Reads"Quoted"'] });
  });

  it('lists each failure by runner before the closing count, and fails for a runner that broke without a failed test', () => {
    const dir = mkdtempSync(join(tmpdir(), 'parlune-summary-'));
    try {
      writeFileSync(join(dir, 'web.json'), vitestReport);
      writeFileSync(join(dir, 'native.xml'), ctestReport);
      writeFileSync(join(dir, 'windows.xml'), gtestReport);
      writeFileSync(join(dir, 'e2e-window.tap'), realTap());
      writeFileSync(join(dir, 'e2e-browser.tap'), 'TAP version 13\nok 1 - passes\n1..1\n# pass 1\n# fail 0\n');
      writeFileSync(join(dir, 'failed-runners'), 'typecheck\nnative unit\n');
      const log = mock.method(console, 'log', () => {});
      const errors = mock.method(console, 'error', () => {});
      let ok: boolean;
      try {
        ok = summarize(dir);
      } finally {
        log.mock.restore();
        errors.mock.restore();
      }
      const lines = log.mock.calls.map((c) => String(c.arguments[0]));
      assert.equal(ok, false);
      assert.deepEqual(lines, [
        'failed:',
        '  web unit: web/src/a.test.ts › a reads b',
        '  web unit: web/src/broken.test.ts (did not load)',
        '  devserver unit: devserver.json missing: the runner did not report',
        '  native unit: scope_check',
        '  windows unit (wine): Registry.Reads"Quoted"',
        `  end-to-end (window): ${FIXTURE} › outer › fails at the top`,
        `  end-to-end (window): ${FIXTURE} › outer › inner › fails deeper`,
        '  typecheck: the runner exited non-zero',
        '1 skipped or marked todo',
        '8 passed, 8 failed',
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
