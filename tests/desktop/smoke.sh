#!/usr/bin/env bash
# Desktop smoke test: the program answers --help and --version and refuses unknown
# arguments; on a private Xvfb (under the window manager where one is installed) it
# shows its main window, a screenshot through X is not blank, and closing the window
# ends it with code 0. Every wait is bounded. Exit 77 (skipped) when Xvfb or xwd is
# missing.
# Usage: smoke.sh PROGRAM XWD_CHECK ARTEFACT_DIR
set -u
PROGRAM=$1 CHECK=$2 OUT=$3
TITLE="Velloran Form Designer, Syntax Editor and Script Engine"
work=$(mktemp -d)
source "$(dirname "$0")/xsession.sh"
trap 'zel_stop_session; rm -rf "$work"' EXIT

out=$("$PROGRAM" --help 2>&1); rc=$?
{ [ "$rc" -eq 0 ] && [[ "$out" == Usage:* ]]; } || { echo "FAIL: --help exited $rc saying: $out"; exit 1; }
out=$("$PROGRAM" --version 2>&1); rc=$?
{ [ "$rc" -eq 0 ] && [[ "$out" == zeldesigner* ]]; } || { echo "FAIL: --version exited $rc saying: $out"; exit 1; }
out=$(env -u DISPLAY "$PROGRAM" --frobnicate 2>&1); rc=$?
{ [ "$rc" -eq 2 ] && [[ "$out" == *"unknown argument"*Usage:* ]]; } ||
  { echo "FAIL: an unknown argument exited $rc saying: $out"; exit 1; }

zel_need Xvfb xwd

# Without a display the program says so and fails.
msg=$(env -u DISPLAY -u ZEL_BACKEND timeout 20 "$PROGRAM" 2>&1 >/dev/null); rc=$?
if [ "$rc" -eq 0 ] || [[ "$msg" != *"No display"* ]]; then
  echo "FAIL: without a display the program exited $rc saying: $msg"; exit 1
fi

zel_start_xvfb
command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 && zel_start_wm

"$PROGRAM" 2>"$work/program.log" &
prog=$!
zel_pids+=("$prog")
"$CHECK" wait "$TITLE" 15000 || { echo "FAIL: the main window did not appear"; cat "$work/program.log"; exit 1; }
sleep 0.5  # let the first paint reach the server
timeout 20 xwd -root -silent >"$work/shot.xwd" || { echo "FAIL: xwd"; exit 1; }
"$CHECK" check "$work/shot.xwd" "$OUT/desktop_smoke.png" || exit 1

zel_close_program "$TITLE" "$prog"
echo "PASS: window shown, screenshot $OUT/desktop_smoke.png, closed with code 0"
