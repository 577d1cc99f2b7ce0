/** How much of a receiver's work one sender may take: a burst, then a steady rate. */
export interface BudgetRate {
  burst: number;
  perSecond: number;
}

interface Spent {
  left: number;
  at: number;
  /** Over budget since the last warning; a flood ends when the whole burst has come back. */
  dropping: boolean;
}

/**
 * A bucket per sender that refills at `perSecond` up to `burst`. A sender that keeps sending
 * faster than it refills is refused the rest, and `flooding` hears of it once per flood.
 */
export class SenderBudget {
  private readonly spent = new Map<string, Spent>();

  constructor(
    private readonly rate: BudgetRate,
    private readonly now: () => number,
    private readonly flooding: (sender: string) => void,
  ) {}

  /** Whether the sender may have one more message taken now; counts it when so. */
  take(sender: string): boolean {
    const { burst, perSecond } = this.rate;
    const now = this.now();
    const last = this.spent.get(sender) ?? { left: burst, at: now, dropping: false };
    const left = Math.min(burst, last.left + (Math.max(0, now - last.at) / 1_000) * perSecond);
    const dropping = last.dropping && left < burst;
    if (left < 1) {
      if (!dropping) this.flooding(sender);
      this.spent.set(sender, { left, at: now, dropping: true });
      return false;
    }
    this.spent.set(sender, { left: left - 1, at: now, dropping });
    return true;
  }

  /** How long until the sender has one message to spend again, in milliseconds. */
  waitMs(sender: string): number {
    const last = this.spent.get(sender);
    if (!last || last.left >= 1) return 0;
    const { perSecond } = this.rate;
    return Math.max(0, Math.ceil(((1 - last.left) / perSecond) * 1_000 - (this.now() - last.at)));
  }

  forget(sender: string): void {
    this.spent.delete(sender);
  }
}
