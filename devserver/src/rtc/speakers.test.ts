import { describe, expect, it } from 'vitest';
import { SpeakerDetector } from './speakers.ts';

describe('SpeakerDetector', () => {
  it('reports a speaker once when it starts and once when it falls quiet', () => {
    const d = new SpeakerDetector({ voiceDbov: 50, holdMs: 500 });
    d.observe('PA_a', 20, 0);
    d.observe('PA_b', 127, 0);
    const start = d.changes(10);
    expect(start).toHaveLength(1);
    expect(start[0]).toMatchObject({ sid: 'PA_a', active: true });
    expect(start[0]!.level).toBeCloseTo(0.1);
    d.observe('PA_a', 20, 100);
    expect(d.changes(200)).toEqual([]);
    d.observe('PA_a', 127, 300);
    expect(d.changes(700)).toEqual([{ sid: 'PA_a', level: 0, active: false }]);
    expect(d.changes(800)).toEqual([]);
  });

  it('forgets a participant that left', () => {
    const d = new SpeakerDetector();
    d.observe('PA_a', 10, 0);
    d.forget('PA_a');
    expect(d.changes(1)).toEqual([]);
  });
});
