#!/usr/bin/env bash
# The long random-action run: thousands of random clicks, drags and keys on the real program
# built with AddressSanitizer, on a private Xvfb. Reports the resident-memory curve and fails on
# a crash, a sanitizer report or memory that keeps growing.
# Usage: scripts/random-run.sh [ACTIONS=5000] [SEED=1] [BUILD_DIR=build-asan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
actions=${1:-5000}
seed=${2:-1}
build=${3:-$root/build-asan}
if [ ! -x "$build/Tavix/tavix" ]; then
  "$root/scripts/build.sh" "$build" -DTAVIX_SANITIZE=ON
fi

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${TAVIX_TEST_DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export TAVIX_TEST_DISPLAY=":$n"
    break
  done
fi

sanitized=$(sed -n 's/^TAVIX_SANITIZE:BOOL=//p' "$build/CMakeCache.txt")
exec python3 "$root/tests/e2e/random_run.py" --program "$build/Tavix/tavix" \
  --actions "$actions" --seed "$seed" --sanitized "${sanitized:-OFF}" \
  --report "$build/random-run-report.txt"
