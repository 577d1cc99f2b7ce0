import { useEffect, useState } from 'react';
import { DEFAULT_GATE_DB, GATE_OFF_DB } from '../../voice/gateLevels';
import { getGateDb, levelToDb, onGateLevel, setGateDb } from '../../voice/noiseGate';
import { Icon } from '../look/Icon';
import './settings.css';
import { GATE_MAX_DB, GATE_MIN_DB, gatePercent } from './settingsRules';
import { useText } from '../common/textContext';

/** The noise-gate threshold on a slider, against the level the running gates report. */
export function NoiseGateRow() {
  const t = useText();
  const [threshold, setThreshold] = useState(getGateDb);
  const [level, setLevel] = useState(GATE_OFF_DB);
  const [open, setOpen] = useState(false);

  useEffect(
    () =>
      onGateLevel((reported, isOpen) => {
        setLevel(levelToDb(reported));
        setOpen(isOpen);
      }),
    [],
  );

  const off = threshold <= GATE_OFF_DB;
  const choose = (db: number) => {
    setThreshold(db);
    setGateDb(db);
  };

  return (
    <div className="set-row gate-row">
      <div className="set-label">
        <span>
          <Icon name="noise" />
          {t.gateLabel}
        </span>
        <small>{t.gateHint}</small>
      </div>
      <div className="gate-ctl">
        <div className={open ? 'gate-meter open' : 'gate-meter'} aria-hidden="true">
          <i style={{ width: `${gatePercent(level)}%` }} />
          {!off && <b style={{ left: `${gatePercent(threshold)}%` }} />}
        </div>
        <div className="gate-slider">
          <input
            type="range"
            min={GATE_MIN_DB}
            max={GATE_MAX_DB}
            step={1}
            value={off ? GATE_MIN_DB : threshold}
            disabled={off}
            aria-label={t.gateLabel}
            onChange={(e) => choose(Number(e.target.value))}
          />
          <label className="gate-off">
            <input type="checkbox" checked={off} onChange={(e) => choose(e.target.checked ? GATE_OFF_DB : DEFAULT_GATE_DB)} />
            <span className={off ? 'check on' : 'check'} aria-hidden="true" />
            {t.gateOff}
          </label>
        </div>
      </div>
    </div>
  );
}
