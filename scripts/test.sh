#!/usr/bin/env bash
# Set-up, build and the whole test suite: ./scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zel_install_deps
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_STRICT=ON "$@" >/dev/null
cmake --build "$dir" -- -k 0
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
