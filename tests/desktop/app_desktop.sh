#!/usr/bin/env bash
# Desktop test of the program: on a private Xvfb (under the window manager where
# one is installed) the program shows its main window; real X clicks select Button1
# on the design surface and press "Run Form"; the script's outcome is answered from
# the keyboard (the engine's box and the program's error dialog while the script's
# import units are missing, or the start message of the default script); closing
# the main window ends the program with code 0. Screenshots of each step are kept.
# Exit 77 (skipped) when Xvfb, xwd or xdotool is missing.
# Usage: app_desktop.sh PROGRAM XWD_CHECK ARTEFACT_DIR
set -u
PROGRAM=$1 CHECK=$2 OUT=$3
TITLE="Velloran Form Designer, Syntax Editor and Script Engine"
work=$(mktemp -d)
source "$(dirname "$0")/xsession.sh"
trap 'zel_stop_session; rm -rf "$work"' EXIT
zel_need Xvfb xwd xdotool xwininfo

zel_start_xvfb
command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 && zel_start_wm

shot() {
  sleep 0.7  # the repaint reaches the server
  timeout 20 xwd -root -silent >"$work/shot.xwd" || { echo "FAIL: xwd"; exit 1; }
  "$CHECK" check "$work/shot.xwd" "$OUT/$1.png" "${@:2}" || exit 1
}

"$PROGRAM" 2>"$work/program.log" &
prog=$!
zel_pids+=("$prog")
"$CHECK" wait "$TITLE" 15000 || { echo "FAIL: the main window did not appear"; cat "$work/program.log"; exit 1; }
zel_find_window "$TITLE" >/dev/null || { echo "FAIL: no window id"; exit 1; }
# The client window (its coordinates are the form's, below the frame's title).
win=$(timeout 10 xdotool search --name "^$TITLE\$" | head -1)
[ -n "$win" ] || { echo "FAIL: xdotool does not find the window"; exit 1; }
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null || timeout 10 xdotool windowfocus "$win" 2>/dev/null
shot app_desktop_started

# Button1 of the design form: 16,16 in the design form, which fills Panel1 below
# the "Form" header of the right page control (window coordinates count the
# window's caption too).
timeout 10 xdotool mousemove --window "$win" 298 150 click 1
shot app_desktop_selected

# "Run Form", the speed button at the top left.
timeout 10 xdotool mousemove --window "$win" 28 28 click 1
answered=0
for _ in 1 2 3 4; do
  sleep 1.5
  modal=$(timeout 5 xdotool search --onlyvisible --name '^(ZELScript|Error|Information|zeldesigner|Velloran)$' 2>/dev/null | head -1)
  [ -n "$modal" ] || break
  shot "app_desktop_answer_$answered"
  timeout 10 xdotool windowfocus "$modal" 2>/dev/null
  timeout 10 xdotool key Return
  answered=$((answered + 1))
done
[ "$answered" -gt 0 ] || { echo "FAIL: Run Form showed nothing to answer"; cat "$work/program.log"; exit 1; }
shot app_desktop_after_run

zel_close_program "$TITLE" "$prog"
echo "PASS: main window shown, Button1 clicked, Run Form answered $answered time(s), closed with code 0"
