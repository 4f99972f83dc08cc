#!/usr/bin/env bash
# Set-up, build and the whole test suite: ./scripts/test.sh [build-dir] [extra cmake args...]
# Without arguments it uses the build tree and configuration of ./scripts/start.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zel_install_deps
dir=${1:-build}
shift || true
zel_configure "$dir" "$@"
cmake --build "$dir" -- -k 0
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
