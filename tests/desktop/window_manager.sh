#!/usr/bin/env bash
# Desktop test under a real window manager: the probe's main window and its modal
# dialog are managed windows (not override-redirect) with the caption, class, owner,
# protocols, type, state, size hints and icon the desktop needs; the window
# manager's moves, maximize, minimize and close requests reach the forms; a
# screenshot shows the windows with their frames.
# Usage: window_manager.sh PROBE XWD_CHECK ARTEFACT_DIR
set -u
PROBE=$1 CHECK=$2 OUT=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8
work=$(mktemp -d)
source "$(dirname "$0")/xsession.sh"
trap 'zel_stop_session; rm -rf "$work"' EXIT
zel_need Xvfb openbox xprop xwininfo wmctrl xwd

fail() { echo "FAIL: $*"; exit 1; }
# Every line of "$2..." must be in the xprop output of window $1.
has_props() {
  local id=$1 props
  shift
  props=$(xprop -id "$id") || fail "xprop $id"
  for want in "$@"; do
    grep -qF -- "$want" <<<"$props" || { echo "$props"; fail "window $id lacks: $want"; }
  done
}
managed() {
  xwininfo -id "$1" -all | grep -q "Override Redirect State: no" || fail "window $1 is override-redirect"
  # Compare numerically: xprop and xwininfo write ids with and without leading zeros.
  local want=$(($1)) listed=0
  for c in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
    [ $((c)) -eq "$want" ] && listed=1
  done
  [ "$listed" -eq 1 ] || fail "window $1 is not in the window manager's client list"
}

zel_start_xvfb
zel_start_wm
"$PROBE" >"$work/probe.log" 2>"$work/probe.err" &
probe=$!
zel_pids+=("$probe")

main=$(zel_find_window "Probe Main") || { cat "$work/probe.err"; fail "the main window did not appear"; }
zel_wait_line "$work/probe.log" '^dialog shown' || exit 1
dialog=$(zel_find_window "Probe Dialog") || fail "the dialog did not appear"

managed "$main"
has_props "$main" '_NET_WM_NAME(UTF8_STRING) = "Probe Main é✓"' 'WM_CLASS(STRING) = "zeldesigner", "ZelDesigner"' \
  'WM_DELETE_WINDOW' 'WM_TAKE_FOCUS' "_NET_WM_PID(CARDINAL) = $probe" '_NET_WM_ICON(CARDINAL)' \
  '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' 'program specified minimum size: 200 by 150' \
  'WM_CLIENT_MACHINE'
managed "$dialog"
main_hex=$(printf '0x%x' $((main)))
has_props "$dialog" '_NET_WM_NAME(UTF8_STRING) = "Probe Dialog"' "WM_TRANSIENT_FOR(WINDOW): window id # $main_hex" \
  '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' '_NET_WM_STATE_MODAL' 'WM_DELETE_WINDOW' \
  'program specified minimum size: 320 by 180' 'program specified maximum size: 320 by 180'

sleep 0.5  # let the first paint reach the server
timeout 20 xwd -root -silent >"$work/shot.xwd" || fail "xwd"
# The screenshot shows each window with its frame: a caption above the client area.
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
read -r mx my < <(origin "$main")
read -r dx dy < <(origin "$dialog")
shot=$("$CHECK" check "$work/shot.xwd" "$OUT/desktop_window_manager.png" "$((mx + 60)),$((my + 12))" \
  "$((mx + 20)),$((my + 150))" "$((dx + 60)),$((dy + 12))") || { echo "$shot"; exit 1; }
echo "$shot"
colour() { grep '^at ' <<<"$shot" | sed -n "$1p" | awk '{print $3}'; }
face=$(colour 2)
[ "$face" = "#D4D0C8" ] || fail "the main window's client area is $face, not the face colour"
for n in 1 3; do
  c=$(colour $n)
  { [ "$c" != "#D4D0C8" ] && [ "$c" != "#000000" ]; } || fail "no caption where the frame should be ($c)"
done

# The window manager's close request runs the dialog's close sequence: the first
# OnCloseQuery refuses and the dialog stays; the second lets it close.
wmctrl -i -c "$dialog"
zel_wait_line "$work/probe.log" '^dialog query 1' || exit 1
sleep 0.3
grep -q '^dialog closed' "$work/probe.log" && fail "the dialog closed though OnCloseQuery refused"
wmctrl -i -c "$dialog"
zel_wait_line "$work/probe.log" '^dialog closed' || exit 1

# Moves, sizes and states the window manager makes are the form's.
wmctrl -i -r "$main" -e 0,150,120,500,400
zel_wait_line "$work/probe.log" '^main 150 120 500 400 0$' || exit 1
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
zel_wait_line "$work/probe.log" '^main .* 2$' || exit 1
wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz
zel_wait_line "$work/probe.log" '^main 150 120 500 400 0$' || exit 1
if command -v xdotool >/dev/null 2>&1; then
  xdotool windowminimize "$main"
  zel_wait_line "$work/probe.log" '^main .* 1$' || exit 1
  wmctrl -i -a "$main"
  for _ in $(seq 50); do
    [ "$(tail -1 "$work/probe.log")" = "main 150 120 500 400 0" ] && break
    sleep 0.1
  done
  [ "$(tail -1 "$work/probe.log")" = "main 150 120 500 400 0" ] || { cat "$work/probe.log"; fail "not restored"; }
fi

wmctrl -i -c "$main"
zel_wait_line "$work/probe.log" '^main query' || exit 1
for _ in $(seq 100); do
  kill -0 "$probe" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$probe" 2>/dev/null && fail "the probe did not end when its main window was closed"
wait "$probe"; rc=$?
[ "$rc" -eq 0 ] || { cat "$work/probe.err"; fail "the probe exited $rc"; }
echo "PASS: managed main window and modal dialog, close requests, moves and states; screenshot $OUT/desktop_window_manager.png"
