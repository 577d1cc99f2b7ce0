import { Component, type ErrorInfo, type ReactNode } from 'react';
import type { ReportLevel } from '../../api/errorReporter';
import { errorText } from '../../api/errorText';
import './app.css';
import { useText } from '../common/textContext';

export interface ScreenBoundaryProps {
  report: (level: ReportLevel, message: string, extras?: { stack?: string; context?: string }) => void;
  /** Where the fault happened, for the report. */
  context: string;
  /** The way out besides drawing the screen again; absent where there is nowhere else to go. */
  onHome?: () => void;
  /** Drawn above the notice, as the window's title bar is. */
  top?: ReactNode;
  children: ReactNode;
}

interface State {
  failed: boolean;
  /** Bumped by "try again": the screen is drawn afresh, its state gone. */
  attempt: number;
}

/**
 * Keeps a fault in drawing one screen to that screen: the rest of the window stays, the fault is
 * reported, and the person can draw the screen again or go home.
 */
export class ScreenBoundary extends Component<ScreenBoundaryProps, State> {
  override state: State = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const { message, stack } = errorText(error);
    this.props.report('error', message, { stack: stack ?? info.componentStack ?? '', context: this.props.context });
  }

  private readonly retry = () => this.setState((s) => ({ failed: false, attempt: s.attempt + 1 }));

  private readonly home = () => {
    this.setState((s) => ({ failed: false, attempt: s.attempt + 1 }));
    this.props.onHome?.();
  };

  override render(): ReactNode {
    const { onHome, top, children } = this.props;
    if (!this.state.failed) return <ScreenAttempt key={this.state.attempt}>{children}</ScreenAttempt>;
    return <ScreenFailed top={top} onRetry={this.retry} onHome={onHome && this.home} />;
  }
}

/** The notice in place of a screen that failed, with its ways out. */
function ScreenFailed({ top, onRetry, onHome }: { top: ReactNode; onRetry: () => void; onHome: (() => void) | undefined }) {
  const t = useText();
  return (
    <>
      {top}
      <div className="screen-failed" role="alert">
        <p>{t.screenFailed}</p>
        <div className="screen-failed-actions">
          <button type="button" className="btn" onClick={onRetry}>
            {t.retry}
          </button>
          {onHome && (
            <button type="button" className="btn primary" onClick={onHome}>
              {t.goHome}
            </button>
          )}
        </div>
      </div>
    </>
  );
}

/** A keyed holder: a new key draws the screen from scratch. */
function ScreenAttempt({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
