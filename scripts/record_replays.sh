#!/usr/bin/env bash
# Records the replay corpus (tests/replays/*.trp) again with the debug build. Run it when a change
# to the rules or the levels changes the replays on purpose, look at what each run did (printed
# below), and commit the new files with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug --target troopline >/dev/null
exe=build/debug/troopline
out=tests/replays
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
mkdir -p "$out"

# NAME, then the game's flags: one level each, played by the bot from fresh settings.
record() {
  local name=$1
  shift
  rm -rf "${save:?}"/*
  "$exe" --headless --fresh --save-dir "$save" --record "$out/$name.trp" "$@" >/dev/null
  echo "$out/$name.trp: $("$exe" --headless --replay "$out/$name.trp" | grep -A1 '^replay matched' | tr '\n' ' ')"
}

record won-runner --autoplay --autoplay-plan w --autoplay-levels 1 --level Level4
record lost-runner --autoplay --autoplay-plan l --autoplay-levels 1 --level Level5
record puzzle --autoplay --autoplay-levels 1 --level Puzzle1
record steering --autoplay --autoplay-plan r --autoplay-seed 3 --autoplay-levels 1 --level Level8
