#!/usr/bin/env bash
# privatedisplay.sh <command...>: runs the command on an X server of its own and returns its exit
# status. Windowed tests that share one display take each other's keyboard activation and overwrite
# each other's clipboard; with a server each, tests running side by side cannot meet.
# KAVIO_DISPLAY_DPI, when set, is the server's resolution in dots per inch.
set -uo pipefail

dir="$(mktemp -d "${TMPDIR:-/tmp}/kavio-display.XXXXXX")" || exit 1
server=""
child=""
cleanup() {
    [[ -n "$child" ]] && kill "$child" 2>/dev/null
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

export XAUTHORITY="$dir/Xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"

# Xvfb takes a display number's lock atomically and exits when another server holds it; the next
# number is tried then. It writes the number to the -displayfd file once it accepts clients.
number=$((200 + RANDOM % 600))
for ((tries = 0; tries < 100; tries++, number++)); do
    : >"$XAUTHORITY"
    xauth -q add ":$number" . "$cookie" 2>>"$dir/log"
    : >"$dir/ready"
    Xvfb ":$number" -screen 0 1920x1080x24 ${KAVIO_DISPLAY_DPI:+-dpi "$KAVIO_DISPLAY_DPI"} -nolisten tcp \
        -auth "$XAUTHORITY" -displayfd 3 \
        3>"$dir/ready" 2>>"$dir/log" &
    server=$!
    while kill -0 "$server" 2>/dev/null && [[ ! -s "$dir/ready" ]]; do
        sleep 0.05
    done
    [[ -s "$dir/ready" ]] && break
    wait "$server" 2>/dev/null
    server=""
done
if [[ -z "$server" ]]; then
    printf 'privatedisplay: no X server could start:\n' >&2
    cat "$dir/log" >&2
    exit 1
fi

export DISPLAY=":$number"
"$@" &
child=$!
wait "$child"
status=$?
child=""
exit "$status"
