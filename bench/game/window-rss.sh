#!/usr/bin/env bash
# Peak resident memory (VmHWM) and the frame rate of the window build: the home screen of
# Level2, a click on start, then a few mouse drags in the level, under a virtual X server.
# Needs xvfb-run, xdotool and sqlite3 (measuring tools, not build dependencies).
# Usage: bench/game/window-rss.sh [path/to/korvane] [frames]
set -euo pipefail

EXE=${1:-build/release/bin/korvane}
FRAMES=${2:-900}
for tool in xvfb-run xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "window-rss: $tool is missing" >&2; exit 2; }
done
[ -x "$EXE" ] || { echo "window-rss: no executable at $EXE" >&2; exit 2; }
EXE=$(realpath "$EXE")

DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
# A store past the tutorial (which starts by itself): the home screen of Level2.
"$EXE" --headless --frames 1 --log off --data-dir "$DATA"
sqlite3 "$DATA/prefs.sqlite3" \
  "UPDATE prefs SET value = 1 WHERE key IN ('CurrentLevel', 'UnlockedMaxLevel');"

export EXE FRAMES DATA
xvfb-run -a -s "-screen 0 540x960x24" bash -c '
  set -euo pipefail
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  "$EXE" --frames "$FRAMES" --log off --data-dir "$DATA" &
  pid=$!
  hwm=0
  poll() {
    local v
    v=$(awk "/^VmHWM/ {print \$2}" /proc/$pid/status 2>/dev/null || echo 0)
    [ -n "$v" ] && [ "$v" -gt "$hwm" ] && hwm=$v
    return 0
  }
  wait_s() { local end; end=$(echo "$(date +%s.%N) + $1" | bc); while (( $(echo "$(date +%s.%N) < $end" | bc) )); do poll; sleep 0.1; done; }
  win=""
  for _ in $(seq 50); do
    win=$(xdotool search --name Korvane 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "window-rss: no window" >&2; kill $pid; exit 1; }
  start=$(date +%s.%N)  # the window is up: start-up is done
  wait_s 3
  xdotool mousemove --window "$win" 270 795 click 1   # start
  wait_s 2
  for stroke in "200 760 300 640" "420 700 300 560" "150 700 60 560"; do
    set -- $stroke
    xdotool mousemove --window "$win" $1 $2 mousedown 1
    for i in 1 2 3 4 5 6; do
      xdotool mousemove --window "$win" $(( $1 + ($3 - $1) * i / 6 )) $(( $2 + ($4 - $2) * i / 6 ))
      sleep 0.03
    done
    xdotool mouseup 1
    wait_s 2
  done
  while kill -0 $pid 2>/dev/null; do poll; sleep 0.1; done
  wait $pid
  end=$(date +%s.%N)
  echo "peak RSS (VmHWM): $(( hwm / 1024 )) MB"
  echo "frames: $FRAMES in $(echo "$end - $start" | bc) s of wall time from the window showing"
  echo "frame rate: $(echo "scale=1; $FRAMES / ($end - $start)" | bc) fps"
'
