#!/usr/bin/env bash
# Checks the packages that `./kavio package` made, as a distribution would:
#   1. lintian finds no error and no warning in the package or its debug symbols;
#   2. desktop-file-validate and appstreamcli accept the desktop entry and the metainfo;
#   3. in a clean Debian root (mmdebstrap, from this machine's Debian sources) apt installs the
#      package with what it declares, every Qt plug-in the client loads finds its libraries, Qt
#      Multimedia loads its audio and camera back-ends (the build's multimediaprobe), the GStreamer
#      elements of the camera are there, and the installed client starts under Xvfb and reaches its
#      sign-in page.
#   packaging/check-package.sh <folder with the packages> [multimediaprobe]
# The probe is by default the one of the build folder that holds the packages' folder.
# Runs as root (mmdebstrap's root mode). Needs lintian, desktop-file-utils, appstream, mmdebstrap.
set -euo pipefail

packages="$(cd "${1:?usage: check-package.sh <folder with the packages>}" && pwd)"
say() { printf 'check-package: %s\n' "$*"; }
die() { printf 'check-package: error: %s\n' "$*" >&2; exit 1; }

deb="$(find "$packages" -maxdepth 1 -name 'kavio_*.deb' | sort | tail -n 1)"
ddeb="$(find "$packages" -maxdepth 1 -name 'kavio-dbgsym_*.ddeb' | sort | tail -n 1)"
[[ -n "$deb" && -n "$ddeb" ]] || die "no kavio_*.deb and kavio-dbgsym_*.ddeb in $packages"
probe="${2:-$packages/../tests/multimediaprobe}"
[[ -x "$probe" ]] || die "no multimediaprobe at $probe (it is built with the tests)"

work="$(mktemp -d)"
# The clean root is removed only once nothing is mounted in it any more.
cleanup() {
    if findmnt -R "$work/root" >/dev/null 2>&1; then
        say "left $work in place: something is still mounted below it"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT INT TERM

say "lintian $(basename "$deb") $(basename "$ddeb")"
lintian --fail-on error,warning --info "$deb" "$ddeb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" "$ddeb" >/dev/null 2>&1 || die "lintian found errors or warnings"
say "lintian: no error, no warning"

dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work"/unpacked/usr/share/applications/*.desktop || die "desktop-file-validate refused the desktop entry"
say "desktop-file-validate: accepted"
appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml || die "appstreamcli refused the metainfo"

# The test that runs inside the clean root, as root (the client turns the web engine's sandbox off
# for root itself).
# Its argument is the major version of the Qt the package was built with: Qt 5 keeps its audio and
# camera back-ends in folders of their own, Qt 6 in one.
cat >"$work/in-root.sh" <<'IN_ROOT'
#!/bin/sh
set -eu
fail() { echo "clean root: $*" >&2; exit 1; }
plugins=/usr/lib/x86_64-linux-gnu/qt$1/plugins
if [ "$1" = 5 ]; then
    media="$plugins/audio/*.so $plugins/mediaservice/*.so"
else
    media="$plugins/multimedia/*.so"
fi
for plugin in $media "$plugins"/platforms/libqxcb.so \
              "$plugins"/xcbglintegrations/*.so "$plugins"/imageformats/*.so "$plugins"/iconengines/*.so; do
    [ -f "$plugin" ] || fail "missing Qt plug-in: $plugin"
    if ldd "$plugin" | grep -q 'not found'; then
        ldd "$plugin" | grep 'not found' >&2
        fail "$plugin cannot load"
    fi
done
/tmp/multimediaprobe 2>/tmp/probe.out || { tail -n 30 /tmp/probe.out >&2; fail "Qt Multimedia's back-ends did not load"; }
for element in v4l2src videoconvert appsink; do
    gst-inspect-1.0 "$element" >/dev/null 2>&1 || fail "the camera's GStreamer element $element is missing"
done
echo "clean root: the audio and camera back-ends and their GStreamer elements are there"

kavio --version
export HOME=/root
rm -rf /root/.local/share/kavio
# The client, its display and its web engine processes in a process group of their own, which
# ends before the root is taken down.
QT_DEBUG_PLUGINS=1 setsid xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" timeout 120 kavio \
    >/tmp/client.out 2>&1 &
group=$!
stop() {
    kill -TERM -"$group" 2>/dev/null || true
    tries=0
    while kill -0 -"$group" 2>/dev/null && [ "$tries" -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    kill -KILL -"$group" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap stop EXIT
tries=0
until grep -qs 'webLog ---> page ready' /root/.local/share/kavio/log/*.log; do
    tries=$((tries + 1))
    if [ "$tries" -gt 180 ]; then
        tail -n 40 /tmp/client.out >&2
        fail "the client did not reach its sign-in page"
    fi
    sleep 0.5
done
grep -h 'page ready' /root/.local/share/kavio/log/*.log
if grep 'Cannot load library' /tmp/client.out >&2; then
    fail "the client could not load a plug-in"
fi
echo "clean root: the installed client started and reached its sign-in page"
IN_ROOT
chmod 755 "$work/in-root.sh"

suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
sources=()
for file in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    if [[ -s "$file" ]]; then
        sources=("$file")
        break
    fi
done
qt=5
dpkg-deb -f "$deb" Depends | grep -q 'libqt6' && qt=6
say "clean root: $suite with $(basename "$deb") (Qt $qt)"
mmdebstrap --variant=apt --include=xvfb,xauth,gstreamer1.0-tools \
    --customize-hook="copy-in $deb $work/in-root.sh $probe /tmp" \
    --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
    --customize-hook="chroot \"\$1\" /tmp/in-root.sh $qt" \
    "$suite" "$work/root" "${sources[@]}" || die "the clean-root install or start failed"
say "all checks passed"
