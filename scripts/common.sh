# Shared by scripts/test and scripts/demo: Debian packages, configure and build.
# The build directory is build/ unless CHAT3_BUILD_DIR names another.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CHAT3_BUILD_DIR:-$REPO/build}
PACKAGES=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          libvterm-dev libtelnet-dev tmux socat python3 pkg-config ckermit)

say() { printf '%s\n' "$*" >&2; }

# apt-get update once, then install only what is missing.
ensure_packages() {
  local missing=() p
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    say "no apt-get here: the build needs the equivalents of ${PACKAGES[*]}"
    return 0
  fi
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      say "missing Debian packages: ${missing[*]}"
      say "install them as root, then run this again:"
      say "  apt-get update && apt-get install -y ${missing[*]}"
      return 1
    fi
    run=(sudo)
  fi
  say "installing: ${missing[*]}"
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

configure_and_build() {
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  else
    cmake -S "$REPO" -B "$BUILD" >/dev/null
  fi
  cmake --build "$BUILD" --parallel "$(nproc)"
}
