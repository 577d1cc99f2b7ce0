#!/usr/bin/env bash
# Start to page load and resident memory: the desktop shell beside headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/shell_start.mts
