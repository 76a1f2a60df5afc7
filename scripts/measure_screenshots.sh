#!/usr/bin/env bash
# Retakes the guide's pictures of measuring a rise time (docs/images/):
# Test Signals with AI2 set to a 2 V step, and the IO Trend zoomed on the
# motor's rise with its two cursors. Same set-up as screenshots.sh: a
# virtual 1366 x 768 screen without a window manager, keys and clicks from
# xdotool at places in the windows (move them when a layout changes).
#   scripts/measure_screenshots.sh [screenshot.sh]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--drive" ]; then
    shot=${1:-$repo/../shared/tools/screenshot.sh}
    ZELK_SCREEN=1366x768x24 "$shot" /tmp/zelk-measure-end.png 40 "$0" --drive
    exit 0
fi

out=${ZELK_PICTURES:-$repo/docs/images}
examples=/tmp/examples
rm -rf "$examples" && cp -r "$repo/examples" "$examples"
"$repo/build/default/bin/zelk" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep 3
main=$(xdotool search --sync --onlyvisible --pid $pid | head -n1)
top() { xdotool search --onlyvisible --pid $pid | grep -vx "$main" | tail -n1; }
save() { import -window "$1" "$out/$2.png"; }
keys() { xdotool windowfocus --sync "$1" key --delay 60 "${@:2}"; sleep 0.5; }
answer() { xdotool key ctrl+a; xdotool type --delay 10 "$1"; xdotool key Return; sleep 1; }

# The motor with u on AI2.
keys "$main" ctrl+o; answer "$examples/dc_motor.txt"
keys "$main" alt+f p; answer "$examples/dc_motor_step.prt"

# Test Signals: AI2's step to 2 V (its third box, sixteen stops after AI0's kind).
keys "$main" ctrl+shift+t
signals=$(top)
keys "$signals" $(printf 'Tab %.0s' $(seq 16)) ctrl+a 2 Return
save "$signals" test-signals
keys "$signals" Escape

# Start, then the trend of the rise.
keys "$main" F5
keys "$main" ctrl+t
trend=$(top)
sleep 4
# Zoomed on the rise (six notches at 1.2 s of the output plot), then the
# cursors typed at 10 % and 90 % of the final 2.86 rad/s.
xdotool mousemove --window "$trend" 164 370; sleep 0.3
for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
cursor() { xdotool mousemove --window "$trend" "$1" 501 click 1; sleep 0.3; answer "$2"; }
cursor 128 1.06
cursor 292 1.32
sleep 0.5
save "$trend" trend-rise-time
keys "$main" shift+F5
