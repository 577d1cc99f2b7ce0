import { useEffect, useState } from 'react';
import { API_ORIGIN, APP_VERSION } from '../config';
import { checkHealth, type Health } from '../api/health';

export function App() {
  const [health, setHealth] = useState<Health | null>(null);
  useEffect(() => {
    let live = true;
    void checkHealth(API_ORIGIN).then((h) => { if (live) setHealth(h); });
    return () => { live = false; };
  }, []);
  const status = health === null ? 'checking' : health.ok ? 'online' : 'offline';
  return (
    <main className="app" data-service={status}>
      <h1>Parlune</h1>
      <p className="version">v{APP_VERSION}</p>
      <p className="service">service: {status}</p>
    </main>
  );
}
