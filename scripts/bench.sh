#!/usr/bin/env bash
# Builds and runs the benchmarks (all, or those named: ./scripts/bench.sh script_lua_bench).
# The benchmark set-up also installs the Lua 5.4 interpreter, the reference the
# script engine is measured against; the tests and the CI do not need it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zel_install_deps
if ! zel_installed lua5.4; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lua5.4 ||
      echo "Could not install lua5.4: the Lua reference runs will be skipped" >&2
  else
    echo "lua5.4 is missing (install it as root): the Lua reference runs will be skipped" >&2
  fi
fi
zel_configure build
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  for f in bench/*_bench.cpp; do benches+=("$(basename "$f" .cpp)"); done
fi
cmake --build build --target "${benches[@]}"
for b in "${benches[@]}"; do ./build/bench/"$b"; done
