#!/usr/bin/env bash
# Desktop test of the program: on a private Xvfb (under the window manager where
# one is installed) the program shows its main window; a real X click selects
# Button1 on the design surface, and the screenshot shows the palette, the two
# inspectors (the Properties page showing Button1) and the code editor with its
# script highlighted. A click on "Run Form" shows the script's start message,
# answered from the keyboard; the running copy of the form appears, and a real
# click on its Button1 makes the button read "Clicked" on screen. Closing the
# copy frees it; closing the main window ends the program with code 0.
# Texts on screen are found by drawing them with the platform's own font code
# (app_screen), never by comparing whole pictures. Screenshots of each step are
# kept as artefacts. Exit 77 (skipped) when Xvfb, xwd, xdotool, xwininfo or xprop is missing.
# Usage: app_desktop.sh PROGRAM XWD_CHECK ARTEFACT_DIR APP_SCREEN
set -u
PROGRAM=$1 CHECK=$2 OUT=$3 SCREEN=$4
TITLE="Velloran Form Designer, Syntax Editor and Script Engine"
work=$(mktemp -d)
source "$(dirname "$0")/xsession.sh"
trap 'zel_stop_session; rm -rf "$work"' EXIT
zel_need Xvfb xwd xdotool xwininfo xprop

fail() { echo "FAIL: $*"; [ -s "$work/program.log" ] && cat "$work/program.log"; exit 1; }

zel_start_xvfb
command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 && zel_start_wm

# shot NAME: the whole screen as $OUT/NAME.png (the repaint reaches the server first).
shot() {
  sleep 0.7
  timeout 20 xwd -root -silent >"$work/shot.xwd" || fail "xwd"
  "$CHECK" check "$work/shot.xwd" "$OUT/$1.png" >/dev/null || fail "screenshot $1"
  last="$OUT/$1.png"
}
# origin WINDOW: the absolute position and size of the window. The program draws
# the caption and frame of its windows itself, so places below count them: a
# form's client area starts some 4 pixels right of and 23 below the origin.
origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
# text X Y W H TEXT (relative to $ox,$oy): the text stands in that region of the last shot.
text() { "$SCREEN" text "$last" $(($ox + $1)) $(($oy + $2)) "$3" "$4" "${@:5}"; }
# see NAME X Y W H TEXT [HEIGHT]: shoots NAME until the text stands there (a
# loaded machine may repaint late), a bounded number of times.
see() {
  local name=$1 try
  shift
  for try in 1 2 3 4 5; do
    shot "$name"
    text "$@" && return 0
  done
  return 1
}
colours() {
  local x=$1 y=$2 w=$3 h=$4
  shift 4
  "$SCREEN" colours "$last" $(($ox + x)) $(($oy + y)) "$w" "$h" "$@"
}
# The top-level window named $1 other than the windows listed after it (bounded wait).
top_window() {
  local name=$1 id
  shift
  for _ in $(seq 100); do
    for id in $(timeout 5 xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
      [[ " $* " == *" $id "* ]] && continue
      # Top-level windows carry the program's pid; its controls do not.
      xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q CARDINAL && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

"$PROGRAM" 2>"$work/program.log" &
prog=$!
zel_pids+=("$prog")
"$CHECK" wait "$TITLE" 15000 || fail "the main window did not appear"
win=$(top_window "$TITLE") || fail "xdotool does not find the main window"
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null || timeout 10 xdotool windowfocus "$win" 2>/dev/null
read -r ox oy _ _ < <(origin "$win")
shot app_desktop_started
# The inspectors' rows are drawn 9 pixels high; a button's "Cancel" row shows
# only once Button1 is selected.
text 0 100 250 600 "Cancel" 9 >/dev/null && fail "the Properties inspector shows a button before the click"

# Button1 of the design form: 16,16 in the design form, which fills Panel1 below
# the "Form" header of the right page control.
timeout 10 xdotool mousemove --window "$win" 298 150 click 1
see app_desktop_selected 0 100 250 600 "Cancel" 9 || fail "the Properties inspector does not show Button1"
text 60 20 920 65 "Standard" || fail "no palette on screen"
text 0 70 250 40 "Properties" || fail "no Properties inspector on screen"
text 0 70 250 40 "Events" || fail "no Events inspector on screen"
# The code editor below the design form, left of "Assigned Events": keywords,
# comments, strings and symbols each in their colour.
colours 245 400 540 330 000080:300 008000:300 0000FF:100 800000:20 || fail "the script is not highlighted"
text 780 395 200 60 "Button1.OnClick=Button1Click" || fail "no Assigned Events line on screen"

# "Run Form", the speed button at the top left: the script's start message comes
# first, then the copy.
timeout 10 xdotool mousemove --window "$win" 28 28 click 1
box=$(top_window zeldesigner) || fail "Run Form showed no message"
read -r ox oy bw bh < <(origin "$box")
see app_desktop_message 0 0 "$bw" "$bh" "Start script execution" || fail "the message is not the script's"
timeout 10 xdotool windowfocus "$box" 2>/dev/null
timeout 10 xdotool key Return

copy=$(top_window DesignForm) || fail "the running copy did not appear"
read -r ox oy _ _ < <(origin "$copy")
# Button1 at 16,16 (75 x 25) in the copy's client area.
see app_desktop_copy 10 30 100 45 "Button1" || fail "the copy shows no Button1"
text 10 30 100 45 "Clicked" >/dev/null && fail "the copy's button reads Clicked before the click"
timeout 10 xdotool mousemove --window "$copy" 57 51 click 1
see app_desktop_clicked 10 30 100 45 "Clicked" || fail "the copy's button does not read Clicked"
text 10 30 100 45 "Button1" >/dev/null && fail "the copy's button still reads Button1"

# Closing the copy frees it (its window goes); the main window stays.
"$CHECK" close DesignForm || fail "cannot close the copy"
for _ in $(seq 50); do
  xwininfo -id "$copy" >/dev/null 2>&1 || break
  sleep 0.1
done
xwininfo -id "$copy" >/dev/null 2>&1 && fail "the closed copy's window is still there"
shot app_desktop_closed

zel_close_program "$TITLE" "$prog"
echo "PASS: palette, inspectors and highlighted script on screen; Run Form's message answered; the copy's button reads Clicked; copy and program closed"
