# Sourced by the desktop tests: a private Xvfb (and a window manager when asked),
# every wait bounded, everything stopped on exit. Exit 77 (skipped) when a tool is
# missing or the server cannot start here.
# Needs: $work (a scratch folder the caller made).

zel_need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

zel_pids=()
zel_stop_session() {
  local p
  for p in "${zel_pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}

# Starts Xvfb on a display it picks itself and exports DISPLAY.
zel_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  zel_pids+=($!)
  local pid=$! num
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  num=$(tr -d '[:space:]' <"$work/display")
  # A server that cannot start here is the machine's limit, not the program's fault.
  [ -n "$num" ] || { echo "SKIP: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
  export DISPLAY=":$num"
  unset ZEL_BACKEND
}

# Starts the window manager and waits until it manages the screen.
zel_start_wm() {
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  zel_pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "FAIL: the window manager did not start"; cat "$work/wm.log"; exit 1
}

# The id of the top-level client window whose name starts with $1 (bounded wait).
zel_find_window() {
  local id
  for _ in $(seq 150); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -m1 -F "\"$1" | awk '{print $1}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits (bounded) until the file $1 has a line matching the extended regex $2.
zel_wait_line() {
  for _ in $(seq 150); do
    grep -Eq "$2" "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: no line /$2/ in $1:"; cat "$1"; return 1
}

# Closes the window titled $1 of program $2 (a pid) as its user does and checks
# that the program ends, with code 0, in bounded time; $work/program.log is shown
# when it does not.
zel_close_program() {
  "$CHECK" close "$1" || exit 1
  for _ in $(seq 100); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$2" 2>/dev/null; then
    echo "FAIL: the program did not end when its window was closed"; exit 1
  fi
  wait "$2"; local rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: the program exited $rc"; cat "$work/program.log"; exit 1; }
}
