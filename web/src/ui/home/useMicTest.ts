import { useCallback, useEffect, useState } from 'react';
import { HEARD_LEVEL } from './micLevel';
import { useMicLevelMeter, type MeterDeps } from './useMicLevelMeter';

/** How long the test waits for a voice before it says it heard nothing. */
export const SILENCE_MS = 7_000;

export type MicResult = 'ok' | 'silent' | 'sayThis' | null;

/** The check card's test: runs the meter and tells whether the microphone was heard. */
export function useMicTest(deps?: MeterDeps) {
  const [testing, setTesting] = useState(false);
  const [heard, setHeard] = useState(false);
  const [silent, setSilent] = useState(false);
  const { level, denied } = useMicLevelMeter(testing, deps);

  const setRunning = useCallback((on: boolean) => {
    setHeard(false);
    setSilent(false);
    setTesting(on);
  }, []);

  useEffect(() => {
    if (!testing) return;
    const timer = setTimeout(() => setSilent(true), SILENCE_MS);
    return () => clearTimeout(timer);
  }, [testing]);

  useEffect(() => {
    if (testing && level > HEARD_LEVEL) setHeard(true);
  }, [testing, level]);

  const result: MicResult = !testing || denied ? null : heard ? 'ok' : silent ? 'silent' : 'sayThis';
  return { testing, level, denied, result, start: () => setRunning(true), stop: () => setRunning(false) };
}
