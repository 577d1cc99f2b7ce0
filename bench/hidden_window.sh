#!/usr/bin/env bash
# Memory and CPU of the whole program (shell and webview processes) with the window shown vs hidden.
# HIDDEN_WINDOW_BASELINE=<another build of the program> measures it beside this build in the same run;
# HIDDEN_WINDOW_SAMPLE_S=<seconds> holds each state that long (30 unless told); HIDDEN_WINDOW_PROGRAM
# measures a copy of the program in place of build/parlune.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/hidden_window.mts
