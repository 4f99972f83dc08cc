#!/usr/bin/env bash
# Desktop test of editing in the syntax memo: on a private Xvfb, lines of Pascal
# typed with real X key events appear highlighted; Ctrl+Z undoes them all, so
# the screen shows no keyword any more and the memo closes empty and unmodified.
# Exit 77 (skipped) when Xvfb, xwd or xdotool is missing.
# Usage: memo_edit_desktop.sh MEMO_WINDOW XWD_CHECK ARTEFACT_DIR
set -u
PROGRAM=$1 CHECK=$2 OUT=$3
TITLE="Syntax Memo Desktop Test"

work=$(mktemp -d)
source "$(dirname "$0")/xsession.sh"
trap 'zel_stop_session; rm -rf "$work"' EXIT
zel_need Xvfb xwd xdotool
zel_start_xvfb

"$PROGRAM" --report "$work/report" 2>"$work/program.log" &
prog_pid=$!
zel_pids+=("$prog_pid")
"$CHECK" wait "$TITLE" 15000 || { echo "FAIL: the memo window did not appear"; cat "$work/program.log"; exit 1; }
sleep 0.5
win=$(timeout 10 xdotool search --name "$TITLE" | head -1)
[ -n "$win" ] || { echo "FAIL: xdotool does not find the window"; exit 1; }
timeout 10 xdotool windowfocus "$win" 2>/dev/null
timeout 10 xdotool mousemove --window "$win" 200 150 click 1
for line in "procedure Greet;" "begin" "  ShowMessage('hi');" "end;"; do
  timeout 30 xdotool type --delay 15 "$line" || { echo "FAIL: xdotool type"; exit 1; }
  timeout 10 xdotool key Return
done
sleep 1  # the idle analysis and the repaint
timeout 20 xwd -root -silent >"$work/typed.xwd" || { echo "FAIL: xwd"; exit 1; }
"$CHECK" check "$work/typed.xwd" "$OUT/memo_edit_typed.png" || exit 1
"$PROGRAM" count "$OUT/memo_edit_typed.png" 000080 30 || { echo "FAIL: the typed Pascal is not highlighted"; exit 1; }

for _ in $(seq 12); do timeout 10 xdotool key ctrl+z; done
sleep 1
timeout 20 xwd -root -silent >"$work/undone.xwd" || { echo "FAIL: xwd"; exit 1; }
"$CHECK" check "$work/undone.xwd" "$OUT/memo_edit_undone.png" || exit 1
if "$PROGRAM" count "$OUT/memo_edit_undone.png" 000080 1 >/dev/null; then
  echo "FAIL: keywords are still on screen after undo"; exit 1
fi

"$CHECK" close "$TITLE" || exit 1
for _ in $(seq 100); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$prog_pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: the program exited $rc"; cat "$work/program.log"; exit 1; }
report=$(cat "$work/report" 2>/dev/null)
[ "$report" = "unmodified" ] || { echo "FAIL: after undo the memo holds: $report"; exit 1; }
echo "PASS: typed Pascal highlighted and undone, screenshots $OUT/memo_edit_typed.png and memo_edit_undone.png"
