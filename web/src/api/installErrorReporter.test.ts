import { describe, expect, it, vi } from 'vitest';
import type { ErrorReporter } from './errorReporter';
import { installErrorReporter } from './installErrorReporter';

function setup(isDesktop: boolean, invoke: (command: string) => Promise<unknown> = async () => []) {
  const report = vi.fn<ErrorReporter['report']>();
  const target = new EventTarget();
  const invokeSpy = vi.fn(invoke);
  installErrorReporter({ report }, { target, isDesktop, invoke: invokeSpy });
  return { report, target, invoke: invokeSpy };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function errorEvent(fields: { error?: unknown; message?: string; filename?: string; lineno?: number; colno?: number }) {
  return Object.assign(new Event('error'), { message: '', filename: '', lineno: 0, colno: 0, error: null, ...fields });
}

describe('installErrorReporter', () => {
  it('reports an uncaught error with its name, message and stack', () => {
    const { report, target } = setup(false);
    const error = new RangeError('out of range');
    target.dispatchEvent(errorEvent({ error, message: 'Uncaught RangeError: out of range' }));
    expect(report).toHaveBeenCalledWith('error', 'RangeError: out of range', { stack: error.stack });
  });

  it('reports an error event without an error object by its message and source position', () => {
    const { report, target } = setup(false);
    target.dispatchEvent(errorEvent({ message: 'Script error.', filename: 'app://parlune/assets/a.js', lineno: 3, colno: 14 }));
    expect(report).toHaveBeenCalledWith('error', 'Script error.', { stack: 'app://parlune/assets/a.js:3:14' });
  });

  it.each([
    ['an error', new TypeError('x is undefined'), 'unhandled: TypeError: x is undefined', true],
    ['a plain value', 'gone', 'unhandled: gone', false],
    ['an object without a prototype', Object.create(null), 'unhandled: [object Object]', false],
  ])('reports an unhandled rejection of %s', (_name, reason, message, hasStack) => {
    const { report, target } = setup(false);
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason }));
    expect(report).toHaveBeenCalledWith('error', message, { stack: hasStack ? (reason as Error).stack : undefined });
  });

  it('in the shell, takes the crash texts once and reports each as a crash', async () => {
    const long = `v0.1.0 panicked at src/a.cpp:1:2:\n${'z'.repeat(3000)}`;
    const { report, invoke } = setup(true, async () => ['v0.1.0 panicked at src/b.cpp:3:4', long]);
    await settle();
    expect(invoke.mock.calls).toEqual([['take_crash_reports']]);
    expect(report.mock.calls).toEqual([
      ['crash', 'v0.1.0 panicked at src/b.cpp:3:4', { stack: 'v0.1.0 panicked at src/b.cpp:3:4' }],
      ['crash', long.slice(0, 300), { stack: long }],
    ]);
  });

  it.each([
    ['a failing command', async () => { throw new Error('unknown command'); }],
    ['a command that throws at once', () => { throw new Error('no bridge'); }],
    ['a reply that is no list', async () => ({ texts: ['x'] })],
  ])('in the shell, reports nothing for %s', async (_name, invoke) => {
    const { report } = setup(true, invoke as (command: string) => Promise<unknown>);
    await settle();
    expect(report).not.toHaveBeenCalled();
  });

  it('in a plain browser calls no command', async () => {
    const { invoke } = setup(false);
    await settle();
    expect(invoke).not.toHaveBeenCalled();
  });
});
