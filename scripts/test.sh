#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test in two halves: a normal build, and one
# built with AddressSanitizer and UndefinedBehaviorSanitizer (the presets normal and sanitizers
# of CMakePresets.json). Tests that need a real display get a private Xvfb; all others run on
# Qt's offscreen platform.
# Usage: scripts/test.sh [normal|sanitize]   (default: both halves)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
halves=("$@")
[ ${#halves[@]} -eq 0 ] && halves=(normal sanitize)
for half in "${halves[@]}"; do
  case $half in
    normal | sanitize) ;;
    *) echo "usage: scripts/test.sh [normal|sanitize]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh"
cd "$root"
# Here an end-to-end test without its display fails instead of skipping.
export TAVIX_REQUIRE_DISPLAY=1

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
  "$root/scripts/xvfb.sh" ctest --preset "$preset" -j "$(nproc)"
}

for half in "${halves[@]}"; do
  if [ "$half" = normal ]; then
    echo "== normal build =="
    run_suite normal
  else
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
    run_suite sanitizers
  fi
done
