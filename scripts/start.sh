#!/usr/bin/env bash
# Set-up, build and start the program on the desktop (the build tree and
# configuration are those of ./scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
No display: the program shows its windows on an X display.
  On a desktop, set DISPLAY (for example DISPLAY=:0 ./scripts/start.sh).
  Without one, run it on a virtual screen: xvfb-run -s "-screen 0 1280x1024x24" ./scripts/start.sh
MSG
  exit 1
fi
source scripts/deps.sh
zel_install_deps
zel_configure build
cmake --build build --target zeldesigner
exec ./build/app/zeldesigner "$@"
