#!/usr/bin/env bash
# Memory and CPU of the whole program (shell and webview processes) with the window shown vs hidden.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/hidden_window.mts
