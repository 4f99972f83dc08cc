#!/usr/bin/env bash
# Set-up, build and start the program on the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zel_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zeldesigner
exec ./build/app/zeldesigner
