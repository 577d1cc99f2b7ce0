#!/usr/bin/env bash
# Real-time factor of the voice chain (RNNoise + noise gate) against a pass-through chain.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/voice_chain.mts
