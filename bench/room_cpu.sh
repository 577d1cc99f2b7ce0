#!/usr/bin/env bash
# CPU of the desktop window beside a Chromium peer in the same room of two and of six, by process kind,
# with what React renders per level change; the start and memory figures of the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build --quiet parlune
exec node --import tsx bench/room_cpu.mts
