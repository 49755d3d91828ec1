#!/usr/bin/env bash
# Start-up figures of the whole application under a virtual display: the time from process start to the first
# painted frame, the resident memory after 10 s idle, and the CPU time used over 20 s while the window is minimised.
# Usage: tools/bench/startup.sh [BUILD_DIR]   (needs xvfb; xdotool and a small window manager, openbox, are
# installed when missing: without a window manager no window can be minimised)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
app="$build/bundle/bin/vantel_antivirus"
for tool in xdotool openbox; do
  command -v $tool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $tool >/dev/null
done
home="$(mktemp -d)"
mkdir -m 700 "$home/run"
# A runtime folder of its own, so that a main program already running elsewhere does not take this start over.
export VANTEL_HOME="$home" XDG_RUNTIME_DIR="$home/run" VANTEL_BENCH_FIRST_FRAME=1
pkill -f 'Resources/engine/vantelw agent' 2>/dev/null || true

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  app="$1"
  openbox >/dev/null 2>&1 &
  sleep 1
  # The engine first, so start-up does not include starting it.
  "$(dirname "$app")/../Resources/engine/vantelw" agent & engine=$!
  sleep 1
  "$app" 2> "$VANTEL_HOME/stderr.log" & pid=$!
  sleep 10
  rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
  wid=$(xdotool search --pid $pid | tail -1 || true)
  [ -n "$wid" ] && xdotool windowminimize "$wid" || true
  sleep 2
  echo "window state: $(xprop -id "$wid" WM_STATE 2>/dev/null | tail -1 | tr -s " ")"
  t0=$(awk "{print \$14+\$15}" /proc/$pid/stat)
  sleep 20
  t1=$(awk "{print \$14+\$15}" /proc/$pid/stat)
  hz=$(getconf CLK_TCK)
  echo "first frame: $(sed -n "s/^first-frame-ms //p" "$VANTEL_HOME/stderr.log" | head -1) ms"
  echo "resident memory after 10 s: $((rss / 1024)) MB"
  echo "CPU while minimised: $(( (t1 - t0) * 1000 / hz )) ms over 20 s"
  kill $pid $engine 2>/dev/null || true
' bash "$app"
rm -rf "$home"
