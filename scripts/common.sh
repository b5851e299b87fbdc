# Shared by scripts/test and scripts/demo: Debian packages, configure and build.
# The build directory is build/ unless CHAT3_BUILD_DIR names another.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CHAT3_BUILD_DIR:-$REPO/build}
# What chat3 and the simulated room need to build; the demo installs only these.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libtelnet-dev)
# What the tests need besides.
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux socat
               python3 ckermit inetutils-telnetd screen dpkg-dev groff-base python3-pil
               fonts-ipafont-gothic)
# What the fuzz targets need besides: clang with its sanitizer and libFuzzer runtime, and
# dpkg-source to unpack libtelnet's source for an instrumented build of it.
FUZZ_PACKAGES=(clang libclang-rt-14-dev dpkg-dev)

# The sanitizer build: everything once more with AddressSanitizer and UndefinedBehaviorSanitizer.
SAN_BUILD=${CHAT3_BUILD_DIR:+$CHAT3_BUILD_DIR-asan}
SAN_BUILD=${SAN_BUILD:-$REPO/build-asan}
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

say() { printf '%s\n' "$*" >&2; }

# apt-get update once, then install only what is missing of the packages named.
ensure_packages() {
  local missing=() p
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    say "no apt-get here: the build needs the equivalents of $*"
    return 0
  fi
  for p in "$@"; do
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

# The telnetd test starts telnetd itself on a loopback port; the package's inetd must not
# offer a real login on port 23 meanwhile.
keep_telnet_unserved() {
  if command -v update-inetd >/dev/null && grep -qs '^telnet' /etc/inetd.conf; then
    local run=()
    [ "$(id -u)" -ne 0 ] && run=(sudo)
    "${run[@]}" update-inetd --disable telnet || say "could not disable telnet in /etc/inetd.conf"
  fi
}

# configure_and_build: everything, the tests included.
# configure_and_build TARGET...: only those targets; a build directory configured here for
# the first time leaves the tests out (their packages may be missing), and the next
# configure_and_build without targets takes them in again.
configure_and_build() {
  local testing=ON
  [ $# -gt 0 ] && testing=
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="${testing:-OFF}"
  elif [ -n "$testing" ]; then
    cmake -S "$REPO" -B "$BUILD" -DBUILD_TESTING=ON >/dev/null
  else
    cmake -S "$REPO" -B "$BUILD" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD" --parallel "$(nproc)" --target "$@"
  else
    cmake --build "$BUILD" --parallel "$(nproc)"
  fi
}

# configure_and_build_sanitized: the sanitizer build, the tests included.
configure_and_build_sanitized() {
  if [ ! -f "$SAN_BUILD/CMakeCache.txt" ]; then
    cmake -S "$REPO" -B "$SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
      -DBUILD_TESTING=ON >/dev/null
  fi
  cmake --build "$SAN_BUILD" --parallel "$(nproc)"
}

# sanitized_ctest REPORTS CTEST_ARGS...: ctest on the sanitizer build. Every report goes to a
# file in the directory REPORTS (passed on to chat3 in the end-to-end panes as well) and ends
# the process that made it; a report fails the run even when the test around it passed.
sanitized_ctest() {
  local reports=$1 status=0
  shift
  rm -rf "$reports"
  mkdir -p "$reports"
  chmod 1777 "$reports"  # chat3 may run as another user in a test
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    ctest --test-dir "$SAN_BUILD" --output-on-failure --timeout 900 "$@" || status=$?
  local found=("$reports"/*)
  if [ -e "${found[0]}" ]; then
    say "${#found[@]} sanitizer report(s) in $reports; the first:"
    for f in "${found[@]:0:3}"; do
      say "== $f"
      head -60 "$f" >&2
    done
    return 1
  fi
  return "$status"
}
