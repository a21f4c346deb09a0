#!/usr/bin/env bash
# Takes the software-centre screenshots of packaging/screenshots/ from the real client: starts the
# local cloud and the client built in the build folder on a private virtual display, photographs
# the sign-in window, signs the demo user in by keyboard and photographs the list of phones.
#   packaging/make-screenshots.sh [build folder]      (default: build)
# Needs Xvfb, xdotool, xwininfo (x11-utils) and ffmpeg; commit the PNGs it writes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$root/packaging/screenshots"
for tool in Xvfb xdotool xwininfo ffmpeg; do
    command -v "$tool" >/dev/null || { echo "make-screenshots: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# wait_for <seconds> <command...>: polls the command every 0.2 s.
wait_for() {
    local tries=$(($1 * 5))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [[ $tries -gt 0 ]] || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$build/bin/kavio-devcloud" --data "$work/cloud" --api-port 0 --device-port 0 --demo-devices 8 >"$work/cloud.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '^kavio-devcloud ready' "$work/cloud.log"
api="$(sed -n 's/^kavio-devcloud ready api=\([0-9]*\).*/\1/p' "$work/cloud.log")"

"$build/bin/kavio" --api-url "http://127.0.0.1:$api/api" >"$work/client.log" 2>&1 &
pids+=($!)
log_has() { grep -qs -- "$1" "$HOME"/.local/share/kavio/log/*.log; }
wait_for 60 log_has 'page ready'

# shot <name>: the client's window, without the shadow margin around it.
shot() {
    local id info x y w h
    id="$(xdotool search --onlyvisible --class kavio | tail -n 1)"
    info="$(xwininfo -id "$id")"
    x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    w="$(sed -n 's/.*Width: *//p' <<<"$info")"
    h="$(sed -n 's/.*Height: *//p' <<<"$info")"
    mkdir -p "$out"
    ffmpeg -loglevel error -y -f x11grab -video_size "$((w - 20))x$((h - 20))" -i "$DISPLAY+$((x + 10)),$((y + 10))" \
        -draw_mouse 0 -frames:v 1 -map_metadata -1 -fflags +bitexact "$out/$1.png"
    echo "make-screenshots: $out/$1.png ($((w - 20))x$((h - 20)))"
}

sleep 2
shot signin
# There is no window manager to give the window the keyboard: a click into each field does.
window="$(xdotool search --onlyvisible --class kavio | tail -n 1)"
xdotool mousemove --window "$window" 160 248 click 1
xdotool type --delay 50 demo
xdotool mousemove --window "$window" 160 322 click 1
xdotool type --delay 50 demo1234
xdotool key Return
# The large window of the signed-in page, then its list filled in and the update offer, which
# "Later" puts away.
large() { [[ "$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')" -gt 600 ]]; }
wait_for 30 large
sleep 5
xdotool mousemove --window "$window" 689 474 click 1
sleep 1
shot devices
