// What React renders in a page, counted at each commit through the hook React's developer tools
// use (the production build calls it too). Installed before the interface loads, it walks each
// committed tree the way those tools do: a component rendered when it mounted or did its work in
// this commit; a subtree whose children did not change was not visited at all.

export interface RenderCounts {
  commits: number;
  /** Function components rendered, all commits together. */
  components: number;
  /** Commits in which at least one member-list row was given a changed row. */
  rowCommits: number;
  /** Member-list rows rendered in those commits, and how many of them had a changed row. */
  rowsRendered: number;
  rowsChanged: number;
  /** The same for the rows of the statistics table. */
  statRowsRendered: number;
  statRowsChanged: number;
}

/** Script for the page, run before its own: keeps the counts in `window.__renders`. */
export const RENDER_COUNTER = `(() => {
  const FUNCTION_TAGS = new Set([0, 11, 14, 15]);
  const HOST = 5;
  const zero = () => ({ commits: 0, components: 0, rowCommits: 0, rowsRendered: 0, rowsChanged: 0, statRowsRendered: 0, statRowsChanged: 0 });
  window.__renders = zero();
  window.__resetRenders = () => { window.__renders = zero(); };
  const rowOf = (fiber) => {
    const host = fiber.child;
    if (!host || host.tag !== HOST || !(host.stateNode instanceof Element)) return null;
    if (host.stateNode.matches('ul.members > li')) return 'member';
    if (host.stateNode.matches('table.stats tbody > tr')) return 'stat';
    return null;
  };
  const rowData = (props) => props && (props.p ?? props.peer);
  function commit(root) {
    const c = window.__renders;
    let rendered = 0, changed = 0, statRendered = 0, statChanged = 0;
    const visit = (next, prev) => {
      if (FUNCTION_TAGS.has(next.tag) && (prev === null || (next.flags & 1) !== 0)) {
        c.components++;
        const kind = rowOf(next);
        const moved = prev === null || rowData(next.memoizedProps) !== rowData(prev.memoizedProps);
        if (kind === 'member') { rendered++; if (moved) changed++; }
        if (kind === 'stat') { statRendered++; if (moved) statChanged++; }
      }
      if (prev !== null && next.child === prev.child) return;
      for (let child = next.child; child; child = child.sibling) visit(child, prev === null ? null : child.alternate);
    };
    visit(root.current, root.current.alternate);
    c.commits++;
    if (changed > 0 || statChanged > 0) {
      c.rowCommits++;
      c.rowsRendered += rendered;
      c.rowsChanged += changed;
      c.statRowsRendered += statRendered;
      c.statRowsChanged += statChanged;
    }
  }
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) { this.renderers.set(1, renderer); return 1; },
    onCommitFiberRoot(_id, root) { try { commit(root); } catch (e) { console.warn('render count', e); } },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };
})()`;
