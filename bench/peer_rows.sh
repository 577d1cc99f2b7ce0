#!/usr/bin/env bash
# Peer rows recreated and time per level-meter tick with 50 remote peers, kept rows against a full rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/peer_rows.mts
