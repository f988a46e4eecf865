#!/bin/sh
# Takes a PNG of the game without a screen: ./scripts/screenshot.sh [OUT.png] [SECONDS] [extra troopline flags...]
# Uses Xvfb when it is installed, SDL's offscreen (EGL) driver otherwise.
set -eu
out="${1:-shot.png}"
at="${2:-2}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${TROOPLINE:-}"
if [ -z "$exe" ]; then
    for b in release debug; do
        if [ -x "$root/build/$b/troopline" ]; then exe="$root/build/$b/troopline"; break; fi
    done
fi
if [ -z "$exe" ]; then
    echo "screenshot.sh: no troopline build found; run 'make play' first or set TROOPLINE=path" >&2
    exit 1
fi
save="$(mktemp -d)"
trap 'rm -rf "$save"' EXIT
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 720x1280x24" "$exe" --save-dir "$save" --screenshot "$out" --at "$at" "$@"
else
    SDL_VIDEODRIVER=offscreen "$exe" --save-dir "$save" --screenshot "$out" --at "$at" "$@"
fi
echo "$out"
