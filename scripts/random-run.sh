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
  [ "$build" = "$root/build-asan" ] || { echo "random-run: no program in $build" >&2; exit 1; }
  (cd "$root" && cmake --preset sanitizers >/dev/null && cmake --build --preset sanitizers)
fi

run=(python3 "$root/tests/e2e/random_run.py" --program "$build/Tavix/tavix"
  --actions "$actions" --seed "$seed"
  --report "$build/random-run-report.txt")
# A display given by the caller is used; otherwise the run gets a private Xvfb.
if [ -n "${TAVIX_TEST_DISPLAY:-}" ]; then
  exec "${run[@]}"
fi
exec "$root/scripts/xvfb.sh" "${run[@]}"
