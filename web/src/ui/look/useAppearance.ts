import { useCallback, useEffect, useState } from 'react';
import { writeItem } from '../../api/storage';
import { ACCENT_KEY, BACKGROUND_KEY, THEME_KEY } from '../../api/storageKeys';
import {
  applyAccent,
  applyBackground,
  applyTheme,
  asAccent,
  asBackground,
  asTheme,
  pageAppearance,
  showBackground,
  showTheme,
  storedAccent,
  type AppearanceEnv,
  type Theme,
} from './appearance';

// A choice is shown as chosen and stored best effort, not read back: a refused write would
// otherwise leave the control on the new choice while the page keeps the old one.

export function useTheme(env: AppearanceEnv = pageAppearance()) {
  const [theme, setState] = useState<Theme>(() => applyTheme(env));
  const setTheme = useCallback(
    (value: Theme) => {
      const next = asTheme(value);
      setState(next);
      writeItem(env.store, THEME_KEY, next);
      showTheme(next, env.root);
    },
    [env.store, env.root],
  );
  return { theme, setTheme };
}

export function useBackground(env: AppearanceEnv = pageAppearance()) {
  const [bg, setState] = useState<string>(() => applyBackground(env));
  const setBg = useCallback(
    (value: string) => {
      const next = asBackground(value);
      setState(next);
      writeItem(env.store, BACKGROUND_KEY, next);
      showBackground(next, env.root);
    },
    [env.store, env.root],
  );
  return { bg, setBg };
}

export function useAccent(env: AppearanceEnv = pageAppearance()) {
  const [accent, setState] = useState<string>(() => storedAccent(env.store));
  useEffect(() => applyAccent(accent, env.root), [accent, env.root]);
  const setAccent = useCallback(
    (value: string) => {
      const next = asAccent(value);
      setState(next);
      writeItem(env.store, ACCENT_KEY, next);
    },
    [env.store],
  );
  return { accent, setAccent };
}
