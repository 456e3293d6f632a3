#!/usr/bin/env bash
# Takes the README's screenshot: the program on a private X display (Xvfb), connected to the
# simulated board, the motor turning. Usage: packaging/screenshot.sh [BUILD_DIR [OUT.png]]
# The window has a fixed layout, so the clicks go to fixed places inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
out=${2:-docs/images/screenshot.png}
scripts/deps xvfb xdotool imagemagick

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

display=90
while [ -e /tmp/.X$display-lock ] || [ -e /tmp/.X11-unix/X$display ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
export DISPLAY=:$display

"$build_dir/bin/kvxq74-board-sim" --link "$work/kvxq74-sim" >/dev/null & pids+=($!)
for _ in $(seq 50); do [ -e "$work/kvxq74-sim" ] && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb "$build_dir/bin/evalq74" "$work/kvxq74-sim" >/dev/null 2>&1 & pids+=($!)
# A search can fail while windows come and go during start-up; ask again until it holds.
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^KVXQ74-EVAL - V1.06$" 2>/dev/null | tail -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: the program's window did not appear" >&2; exit 1; }
sleep 1

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-0.5}"; }
type_into() { xdotool mousemove --window "$window" "$1" "$2" click 1 key ctrl+a type "$3"; sleep 0.3; }

# Interface > Open > the simulated board, the last item of the submenu, by the keyboard: the
# menu bar's items move as menus are added. A click on the chart gives the window the focus.
click 200 100
for key in alt+i Right Up Return; do xdotool key "$key"; sleep 0.3; done
sleep 2
# Step/Dir tab: acceleration, velocity, Rotate.
click 408 276 1
type_into 170 318 10000
type_into 170 346 3000
click 67 444 8
import -window "$window" "$out"
echo "wrote $out"
