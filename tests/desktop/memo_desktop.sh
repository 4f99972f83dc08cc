#!/usr/bin/env bash
# Desktop test of the syntax memo: on a private Xvfb, Pascal typed into the memo
# through X input shows up highlighted (keyword colour on screen), the screenshot
# is not blank, and closing the window ends the program with code 0.
# Exit 77 (skipped) when Xvfb, xwd or xdotool is missing.
# Usage: memo_desktop.sh MEMO_WINDOW XWD_CHECK ARTEFACT_DIR
set -u
PROGRAM=$1 CHECK=$2 OUT=$3
TITLE="Syntax Memo Desktop Test"

for tool in Xvfb xwd xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid= prog_pid=
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
num=$(tr -d '[:space:]' <"$work/display")
[ -n "$num" ] || { echo "SKIP: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
export DISPLAY=":$num"
unset ZEL_BACKEND

"$PROGRAM" 2>"$work/program.log" &
prog_pid=$!
"$CHECK" wait "$TITLE" 15000 || { echo "FAIL: the memo window did not appear"; cat "$work/program.log"; exit 1; }
sleep 0.5
win=$(timeout 10 xdotool search --name "$TITLE" | head -1)
[ -n "$win" ] || { echo "FAIL: xdotool does not find the window"; exit 1; }
# Without a window manager the pointer decides nothing: give the window the focus.
timeout 10 xdotool windowfocus "$win" 2>/dev/null
timeout 10 xdotool mousemove --window "$win" 200 150 click 1
timeout 30 xdotool type --delay 15 "procedure Greet; begin ShowMessage('hi'); end;" \
  || { echo "FAIL: xdotool type"; exit 1; }
sleep 1  # the idle analysis and the repaint
timeout 20 xwd -root -silent >"$work/shot.xwd" || { echo "FAIL: xwd"; exit 1; }
"$CHECK" check "$work/shot.xwd" "$OUT/memo_desktop.png" || exit 1
# Keywords are navy: typed text that was highlighted shows that colour.
"$PROGRAM" count "$OUT/memo_desktop.png" 000080 30 || { echo "FAIL: no highlighted keyword on screen"; exit 1; }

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
echo "PASS: typed Pascal highlighted, screenshot $OUT/memo_desktop.png, closed with code 0"
