#!/usr/bin/env bash
# Real-time factor of the voice chain (RNNoise + noise gate) against a pass-through chain, in
# Debian's Chromium and in the desktop window's engine.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build --quiet parlune_bench_voice
exec node --import tsx bench/voice_chain.mts
