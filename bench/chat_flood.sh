#!/usr/bin/env bash
# What chat lines, joins and state packets cost a receiver's page, into logs of 0, 500 and 2,000
# lines, in the desktop window and in Chromium side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build --quiet parlune
exec node --import tsx bench/chat_flood.mts
