#!/usr/bin/env bash
# What the web build needs: Debian's emscripten toolchain and chromium, SDL2, Bullet and PCRE2
# built from Debian's sources with emscripten (Debian's emscripten has no ports), GoogleTest for
# the node suite, and the browser test's npm packages. Everything lands in build/web-deps/; a
# second run finds it there and does nothing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="$ROOT/build/web-deps"
PREFIX="$DEPS/prefix"
SRC="$DEPS/src"
JOBS="${JOBS:-$(nproc)}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# emcc's own JS passes need Debian's node modules (acorn, terser).
export NODE_PATH=/usr/share/nodejs

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

PKGS=(emscripten binaryen nodejs npm chromium dpkg-dev openssl libgtest-dev libgmock-dev
      libglm-dev nlohmann-json3-dev libstb-dev python3)
missing=()
for p in "${PKGS[@]}"; do installed "$p" || missing+=("$p"); done
# Node from another repository satisfies nodejs and brings npm along.
if command -v npm >/dev/null; then
  missing=("${missing[@]/npm}")
  missing=("${missing[@]/nodejs}")
fi
read -r -a missing <<<"${missing[*]}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Sources of the libraries: Debian's own, from a deb-src entry beside the machine's deb entry.
LIBS=(libsdl2 bullet pcre2)
need_source=0
for l in "${LIBS[@]}"; do ls -d "$SRC/$l"-*/ >/dev/null 2>&1 || need_source=1; done
if [ $need_source -eq 1 ]; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    deb=/etc/apt/sources.list.d/debian.sources
    [ -f "$deb" ] || { echo "web-deps: no $deb to derive a deb-src entry from" >&2; exit 1; }
    echo "web-deps: adding a deb-src entry (/etc/apt/sources.list.d/troopline-src.sources)"
    # The first deb stanza (the main archive), as sources, main component only.
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1' "$deb" |
      sed -e 's/^Types:.*/Types: deb-src/' -e 's/^Components:.*/Components: main/' |
      $SUDO tee /etc/apt/sources.list.d/troopline-src.sources >/dev/null
    $SUDO apt-get update -q
  fi
  mkdir -p "$SRC"
  for l in "${LIBS[@]}"; do
    if ! ls -d "$SRC/$l"-*/ >/dev/null 2>&1; then
      (cd "$SRC" && apt-get source -q "$l" >"$SRC/$l.log" 2>&1) ||
        { cat "$SRC/$l.log" >&2; echo "web-deps: apt-get source $l failed" >&2; exit 1; }
    fi
  done
fi

# A library is built again when the arguments it was built with change (its stamp holds them).
built() { [ -f "$PREFIX/.built-$1" ] && [ "$(cat "$PREFIX/.built-$1")" = "$2" ]; }
build_lib() { # name source-dir cmake-args...
  local name=$1 dir=$2; shift 2
  built "$name" "$*" && return 0
  echo "web-deps: building $name with emscripten"
  local b="$DEPS/build-$name"
  rm -rf "$b"
  emcmake cmake -S "$dir" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$b.log" 2>&1 &&
    cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 &&
    cmake --install "$b" >>"$b.log" 2>&1 ||
    { tail -40 "$b.log" >&2; echo "web-deps: building $name failed (log: $b.log)" >&2; exit 1; }
  echo "$*" >"$PREFIX/.built-$name"
}
srcdir() { ls -d "$SRC/$1"-*/ | head -1; }

mkdir -p "$PREFIX"
build_lib libsdl2 "$(srcdir libsdl2)" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_lib bullet "$(srcdir bullet)" \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
build_lib pcre2 "$(srcdir pcre2)" \
  -DPCRE2_SUPPORT_JIT=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
# The game catches exceptions (bad data files), and so does GoogleTest around each test.
build_lib googletest /usr/src/googletest \
  -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON -DCMAKE_CXX_FLAGS=-fexceptions

# The browser test's packages, exactly as the lockfile pins them; playwright-core brings no
# browser (the test drives Debian's chromium).
WEB="$ROOT/tests/web"
if [ ! -f "$WEB/node_modules/.package-lock.json" ] ||
   [ "$WEB/package-lock.json" -nt "$WEB/node_modules/.package-lock.json" ]; then
  echo "web-deps: npm ci in tests/web"
  (cd "$WEB" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts -q)
fi
