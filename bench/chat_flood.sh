#!/usr/bin/env bash
# A receiver's CPU per chat line and its longest stall, into logs of 0, 500 and 2,000 lines.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --import tsx bench/chat_flood.mts
