#!/usr/bin/env bash
# Takes the tuning window's pictures on a private X display (Xvfb): empty, during a velocity
# sweep on the simulated board (the README's, docs/images/tune-window.png) and with two saved
# LWT runs overlaid (made first with evalq74-cli set and sweep at a normal load and at a stall).
# Usage: packaging/tune_screenshot.sh [BUILD_DIR [OUT_DIR]]; the other two go to OUT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
out_dir=${2:-$(mktemp -d)}
scripts/deps xvfb xdotool imagemagick

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config

start_sim() { # LINK [OPTION...]
    local link=$1; shift
    "$build_dir/bin/kvxq74-board-sim" --link "$link" "$@" >/dev/null & pids+=($!)
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
}
# The bench motor's setup, where LWT separates a normal load (0.3) from a stall (1.0): 16
# microsteps, CS 31, VSENSE 0, the current regulation and SFILT off, 6400 pps.
start_sim "$work/normal" --load 0.3
start_sim "$work/stall" --load 1
for run in normal stall; do
    { "$build_dir/bin/evalq74-cli" set "$work/$run" MStepRes=4 CS=31 VSense=0 FTMin=0 SFilt=0 >/dev/null
      "$build_dir/bin/evalq74-cli" sweep "$work/$run" --field LWThreshold=-60:10:5 --at-velocity 6400 \
        --settle 200 --dwell 300 -o "$work/$run.csv"; } &
done
wait %3 %4 2>/dev/null || wait

display=90
while [ -e /tmp/.X$display-lock ] || [ -e /tmp/.X11-unix/X$display ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
export DISPLAY=:$display

find_window() {
    local window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "tune_screenshot: no window $1" >&2; exit 1; }
    echo "$window"
}

start_sim "$work/sim" --load 0.5
QT_QPA_PLATFORM=xcb "$build_dir/bin/evalq74" "$work/sim" >/dev/null 2>&1 & pids+=($!)
main=$(find_window "^KVXQ74-EVAL")
sleep 1
# A click on the chart gives the window the focus; Interface > Open > the simulated board (the
# last item), then Tools > Tune... by the keyboard.
xdotool mousemove --window "$main" 200 100 click 1; sleep 0.3
for key in alt+i Right Up Return; do xdotool key "$key"; sleep 0.3; done
sleep 1.5
for key in alt+t Return; do xdotool key "$key"; sleep 0.4; done
tune=$(find_window "^Tune - KVXQ74-EVAL$")
sleep 1
import -window "$tune" "$out_dir/tune-empty.png"
# Start (its access key), a picture in the sixth point, the pointer over the plot.
xdotool mousemove --window "$tune" 5 5 click 1; sleep 0.2
xdotool key alt+s; sleep 7
xdotool mousemove --window "$tune" 700 200; sleep 0.5
import -window "$tune" docs/images/tune-window.png
# Once the sweep is done: Clear runs, then Open run... twice (the name typed into the dialog),
# and Suggest threshold.
sleep 9
xdotool key alt+c; sleep 0.3
for run in normal stall; do
    xdotool mousemove --window "$tune" 5 5 click 1; sleep 0.2
    xdotool key alt+n; sleep 1
    xdotool type --delay 20 "$work/$run.csv"; sleep 0.3
    xdotool key Return; sleep 1
done
xdotool mousemove --window "$tune" 5 5 click 1; sleep 0.2
xdotool key alt+h; sleep 0.5
xdotool mousemove --window "$tune" 650 200; sleep 0.5
import -window "$tune" "$out_dir/tune-runs.png"
echo "wrote docs/images/tune-window.png, $out_dir/tune-empty.png and $out_dir/tune-runs.png"
