import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { APP_VERSION } from './config';

const repoFile = (path: string) => readFileSync(resolve(__dirname, '../..', path), 'utf8');

describe('the version the interface reports', () => {
  it('is the program version of the build and of the web package', () => {
    const native = /set\(PARLUNE_VERSION "([^"]+)"\)/.exec(repoFile('cmake/product.cmake'))?.[1];
    const pkg = (JSON.parse(repoFile('web/package.json')) as { version?: string }).version;
    expect([native, pkg]).toEqual([APP_VERSION, APP_VERSION]);
  });
});
