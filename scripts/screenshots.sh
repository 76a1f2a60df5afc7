#!/usr/bin/env bash
# Retakes the user guide's pictures (docs/images/): the panel on a virtual
# 1366 x 768 screen with no window manager, driven by xdotool clicks at the
# buttons' places (x y in the main window, which opens at the screen's top
# left: move them when its layout changes), each dialog saved on its own.
#   scripts/screenshots.sh [screenshot.sh]    (default ../shared/tools/screenshot.sh)
# Needs xvfb, imagemagick and xdotool; build first (cmake --build --preset default).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--drive" ]; then
    shot=${1:-$repo/../shared/tools/screenshot.sh}
    ZELK_SCREEN=1366x768x24 "$shot" /tmp/zelk-screenshots-end.png 75 "$0" --drive
    exit 0
fi

out=$repo/docs/images
# A short, neutral path for the pictures.
examples=/tmp/examples
rm -rf "$examples" && cp -r "$repo/examples" "$examples"
"$repo/build/default/bin/zelk" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep 3
main=$(xdotool search --sync --onlyvisible --pid $pid | head -n1)

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
# The newest window of the program other than the main one.
top() { xdotool search --onlyvisible --pid $pid | grep -vx "$main" | tail -n1; }
save() { import -window "$1" "$out/$2.png"; }
# Answers the file-name box: select the preset, type, Return.
answer() { xdotool key ctrl+a; xdotool type --delay 10 "$1"; xdotool key Return; sleep 1; }
# Opens a dialog with a click, saves it, closes it with Escape or, given its
# place in the dialog, a click on Cancel.
dialog() {
    click "$1" "$2" 1.5
    local w; w=$(top)
    save "$w" "$3"
    if [ $# -ge 5 ]; then
        xdotool mousemove --window "$w" "$4" "$5" click 1
    else
        xdotool windowfocus --sync "$w" key Escape
    fi
    sleep 0.5
}

# The file-name box, then the first run: plant, port map, start.
click 381 240
save "$(top)" file-name-box
answer "$examples/dc_motor.txt"
click 146 309
answer "$examples/dc_motor.prt"
click 848 240                 # Get Phy Ports
click 290 327 0.5             # the pseudo port u: its info
click 48 38 4                 # Start; let the IO list fill
save "$main" main-window
click 48 66                   # Stop

dialog 203 67 state-space-dialog
dialog 152 123 tf-dialog
dialog 152 95 zpk-dialog
dialog 252 123 tf-matrix-dialog
dialog 252 95 zpk-matrix-dialog
dialog 152 151 nonlinear-dialog 442 46   # Esc keeps a long entry here
dialog 252 151 initial-conditions-dialog
dialog 152 179 discretization-dialog 136 99   # Esc does nothing in these
dialog 48 150 io-method-dialog 136 148
dialog 232 309 pseudo-port-dialog
dialog 1003 240 schedule-dialog 136 119

# The IO trend of the running motor, last: a window of its own that stays.
click 48 38 1                 # Start
click 96 8 0.5                # View
click 131 29 8                # IO Trend; let it draw a few seconds
save "$(top)" io-trend
click 48 66                   # Stop
