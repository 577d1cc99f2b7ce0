import { describe, expect, it } from 'vitest';
import { contentPolicy, withPolicyMeta } from '../contentPolicy';

describe('the page\'s content policy', () => {
  it('is the window\'s, directive for directive, for a service and a second origin', () => {
    expect(contentPolicy(['https://api.example.com', 'https://api2.example.com'])).toBe(
      "base-uri 'self'; " +
        "connect-src 'self' https://api.example.com wss://api.example.com https://api2.example.com wss://api2.example.com; " +
        "default-src 'self'; font-src 'self'; form-action 'self'; frame-src 'none'; " +
        "img-src 'self' blob: data: https://api.example.com https://api2.example.com; " +
        "media-src 'self' blob: https://api.example.com https://api2.example.com; " +
        "object-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; " +
        "worker-src 'self'",
    );
    expect(contentPolicy(['http://127.0.0.1:8787', ''])).toContain("connect-src 'self' http://127.0.0.1:8787 ws://127.0.0.1:8787; ");
  });

  it('goes into the page after the charset, before any script, with its quotes escaped', () => {
    const page = '<!doctype html><html><head><meta charset="UTF-8" /><title>t</title><script type="module" src="/a.js"></script>';
    expect(withPolicyMeta(page, `x "&`)).toBe(
      '<!doctype html><html><head><meta charset="UTF-8" /><meta http-equiv="Content-Security-Policy" content="x &quot;&amp;"><title>t</title><script type="module" src="/a.js"></script>',
    );
    expect(withPolicyMeta('<HEAD><script></script>', 'p')).toBe('<HEAD><meta http-equiv="Content-Security-Policy" content="p"><script></script>');
  });
});
