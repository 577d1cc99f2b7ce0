#!/usr/bin/env bash
# Serving the entry script from the embedded table vs a bare brotli decode and a memcpy; table
# lookups vs std::unordered_map. Expects scripts/build to have configured build/.
set -euo pipefail
cd "$(dirname "$0")/.."
ninja -C build --quiet parlune_asset_bench
./build/bench/parlune_asset_bench
