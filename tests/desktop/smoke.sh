#!/usr/bin/env bash
# Desktop smoke test: the program on a private Xvfb shows its main window, a
# screenshot through X is not blank, and closing the window ends it with code 0.
# Every wait is bounded. Exit 77 (skipped) when Xvfb or xwd is missing.
# Usage: smoke.sh PROGRAM XWD_CHECK ARTEFACT_DIR
set -u
PROGRAM=$1 CHECK=$2 OUT=$3
TITLE="Velloran Form Designer, Syntax Editor and Script Engine"

for tool in Xvfb xwd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

# Without a display the program says so and fails.
msg=$(env -u DISPLAY -u ZEL_BACKEND timeout 20 "$PROGRAM" 2>&1 >/dev/null); rc=$?
if [ "$rc" -eq 0 ] || [[ "$msg" != *"No display"* ]]; then
  echo "FAIL: without a display the program exited $rc saying: $msg"; exit 1
fi

work=$(mktemp -d)
xvfb_pid= prog_pid=
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
num=$(tr -d '[:space:]' <"$work/display")
# A server that cannot start here is the machine's limit, not the program's fault.
[ -n "$num" ] || { echo "SKIP: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
export DISPLAY=":$num"
unset ZEL_BACKEND

"$PROGRAM" 2>"$work/program.log" &
prog_pid=$!
"$CHECK" wait "$TITLE" 15000 || { echo "FAIL: the main window did not appear"; cat "$work/program.log"; exit 1; }
sleep 0.5  # let the first paint reach the server
timeout 20 xwd -root -silent >"$work/shot.xwd" || { echo "FAIL: xwd"; exit 1; }
"$CHECK" check "$work/shot.xwd" "$OUT/desktop_smoke.png" || exit 1

"$CHECK" close "$TITLE" || exit 1
for _ in $(seq 100); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$prog_pid" 2>/dev/null; then
  echo "FAIL: the program did not end when its window was closed"; exit 1
fi
wait "$prog_pid"; rc=$?
prog_pid=
[ "$rc" -eq 0 ] || { echo "FAIL: the program exited $rc"; cat "$work/program.log"; exit 1; }
echo "PASS: window shown, screenshot $OUT/desktop_smoke.png, closed with code 0"
