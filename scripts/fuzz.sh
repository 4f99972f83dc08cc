#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its
# seed corpus: ./scripts/fuzz.sh [seconds-per-target] [build-dir]
# Skipped, with a message, where clang or its fuzzing runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-30}
dir=${2:-build-fuzz}
if ! command -v clang++ >/dev/null 2>&1 ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "fuzzing skipped: clang with its fuzzing runtime (libclang-rt-dev) is not installed"
  exit 0
fi
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEL_FUZZ=ON -DZEL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" --target fuzzers
shopt -s nullglob
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=fuzz/corpus/${name%_fuzz}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${secs}s"
  "$dir"/fuzz/"$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "$work" 2>"$work.log" \
    || { tail -40 "$work.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$work" "$work.log"
done
