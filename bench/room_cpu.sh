#!/usr/bin/env bash
# CPU and memory of the desktop window beside a Chromium peer in the same room, voice and a shared screen.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build --quiet parlune_e2e_room
exec node --import tsx bench/room_cpu.mts
