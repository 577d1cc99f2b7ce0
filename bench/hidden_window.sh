#!/usr/bin/env bash
# Memory and CPU of the whole program (shell and webview processes) with the window shown vs hidden.
# HIDDEN_WINDOW_BASELINE=<another build of the program> measures it beside this build in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/hidden_window.mts
