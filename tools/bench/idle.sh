#!/usr/bin/env bash
# CPU used by the window while nothing happens: each page opened on its own under a virtual display with a window
# manager, against the stand-in engine of the bundle, measured over 15 s visible and focused once it has settled and
# over 20 s minimised. A plain Qt window (bench_idle_floor) is measured first in the same run as the floor.
#
# Usage: tools/bench/idle.sh [BUILD_DIR]
#   IDLE_PAGES="0 1 7"   pages to measure (VANTEL_START_PAGE values; default: every page that is built)
#   IDLE_SETTLE=8        seconds to let a page settle before measuring
#   IDLE_VISIBLE=15      seconds measured visible and focused
#   IDLE_MINIMISED=20    seconds measured minimised (0 skips it)
# Needs Xvfb, openbox, xdotool and xprop (scripts/deps.sh installs them). The engine's port (47321) must be free.
# Stops only the processes it started, and its own display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
app="$build/bundle/bin/vantel_antivirus"
engine="$build/bundle/Resources/engine/vantelw"
floor="$build/tools/bench/bench_idle_floor"
pages="${IDLE_PAGES:-0 1 2 3 4 5 6 7 8 9 10 99}"
settle="${IDLE_SETTLE:-8}"
visible="${IDLE_VISIBLE:-15}"
minimised="${IDLE_MINIMISED:-20}"

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "idle.sh: $tool is missing (run scripts/deps.sh)" >&2; exit 2; }
done
for file in "$app" "$engine" "$floor"; do
  [ -x "$file" ] || { echo "idle.sh: $file is missing (build the tree first)" >&2; exit 2; }
done
port_busy() { (exec 3<>/dev/tcp/127.0.0.1/47321) 2>/dev/null; }
if port_busy; then
  echo "idle.sh: something already listens on 127.0.0.1:47321; stop it first (the window talks to that port)" >&2
  exit 2
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/run" "$work/home"
# A data and runtime folder of its own, so no other copy of the program takes this one over.
export VANTEL_HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
started=() # every process this script started, in order

descendants() { # the processes below a pid, deepest first
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
stop() { # stops one process this script started, and whatever it started
  local pid="$1" p
  kill -0 "$pid" 2>/dev/null || { forget "$pid"; return 0; }
  for p in $(descendants "$pid") "$pid"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  forget "$pid"
}
forget() { # a stopped pid may be reused by someone else's process: never signal it again
  local kept=() p
  for p in "${started[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  started=("${kept[@]}")
}
strays() { # processes our programs started detached (the window starts an engine itself when it finds none): they
  # carry this run's own data folder in their environment
  local dir p
  for dir in /proc/[0-9]*; do
    p="${dir#/proc/}"
    [ "$p" != "$$" ] && [ "$p" != "$BASHPID" ] || continue
    [[ " ${started[*]} " != *" $p "* ]] || continue
    { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "VANTEL_HOME=$work/home" && echo "$p"
  done
  return 0
}
cleanup() {
  local i p
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop "${started[$i]}"; done
  for p in $(strays); do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The display: Xvfb picks a free number itself and tells it through a pipe.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "idle.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
openbox >/dev/null 2>&1 &
started+=($!)
sleep 1

"$engine" agent >"$work/engine.log" 2>&1 &
started+=($!)
for _ in $(seq 100); do port_busy && break; sleep 0.1; done
port_busy || { echo "idle.sh: the stand-in engine did not start" >&2; cat "$work/engine.log" >&2; exit 1; }

hz="$(getconf CLK_TCK)"
cpu_ms() { # user + system time of a process so far, in ms
  local fields
  fields="$(sed 's/^.*) //' "/proc/$1/stat")"
  set -- $fields
  echo $(((${12} + ${13}) * 1000 / hz))
}
window_of() { # the largest visible top-level window of a process
  local pid="$1" wid best="" area=0 w h
  for _ in $(seq 100); do
    for wid in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}')
      if [ "$((w * h))" -gt "$area" ]; then best="$wid"; area=$((w * h)); fi
    done
    [ -n "$best" ] && { echo "$best"; return 0; }
    sleep 0.2
  done
  return 1
}
figure() { # "used ms (percent of one core)"
  awk -v ms="$1" -v s="$2" 'BEGIN { printf "%6d ms  %5.2f %%", ms, ms / (s * 10) }'
}

# Measures one running program: visible and focused, then minimised. Prints one line.
measure() {
  local label="$1" pid="$2" wid t0 t1 shown hidden="" state
  wid="$(window_of "$pid")" || { printf '%-22s no window\n' "$label"; return; }
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { printf '%-22s quit early\n' "$label"; return; }
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] || xdotool windowactivate --sync "$wid" 2>/dev/null || true
  t0="$(cpu_ms "$pid")"; sleep "$visible"; t1="$(cpu_ms "$pid")"
  shown="$(figure $((t1 - t0)) "$visible")"
  if [ "$minimised" -gt 0 ]; then
    xdotool windowminimize --sync "$wid" 2>/dev/null || xdotool windowminimize "$wid" || true
    sleep 2
    state="$(xprop -id "$wid" WM_STATE 2>/dev/null | awk '/window state/ {print $3}')"
    t0="$(cpu_ms "$pid")"; sleep "$minimised"; t1="$(cpu_ms "$pid")"
    hidden="$(figure $((t1 - t0)) "$minimised")"
    [ "$state" = "Iconic" ] || hidden="$hidden (not minimised: ${state:-no state})"
  fi
  printf '%-22s %s   %s\n' "$label" "$shown" "$hidden"
}

name_of() {
  case "$1" in
    0) echo Protection ;; 1) echo Scan ;; 2) echo "Internet Security" ;; 3) echo Privacy ;; 4) echo "Smart Home" ;;
    5) echo Cleanup ;; 6) echo Performance ;; 7) echo Threats ;; 8) echo Quarantine ;; 9) echo Recovery ;;
    10) echo Settings ;; 99) echo Account ;; *) echo "page $1" ;;
  esac
}

echo "CPU time of the window process (user + system), one core = 100 %"
printf '%-22s %-21s  %s\n' "" "visible ${visible} s" "minimised ${minimised} s"
"$floor" >/dev/null 2>&1 &
pid=$!
started+=("$pid")
measure "floor (plain Qt)" "$pid"
stop "$pid"
for page in $pages; do
  VANTEL_START_PAGE="$page" "$app" >"$work/app-$page.log" 2>&1 &
  pid=$!
  started+=("$pid")
  measure "$page $(name_of "$page")" "$pid"
  stop "$pid"
  for p in $(strays); do kill "$p" 2>/dev/null || true; done
done
