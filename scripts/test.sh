#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: once in a normal build and once
# built with AddressSanitizer and UndefinedBehaviorSanitizer. Tests that need a real display get
# a private Xvfb; all others run on Qt's offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export TAVIX_TEST_DISPLAY=":$n"
    break
  fi
  # The server did not come up (another one may hold the number without its files): next one.
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done

run_suite() {
  local dir=$1; shift
  "$root/scripts/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
}

echo "== normal build =="
run_suite "$root/build-test"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
run_suite "$root/build-asan" -DTAVIX_SANITIZE=ON
