#!/usr/bin/env bash
# Remakes the guide's screenshots (docs/using-tavix.md) from the real program: a try-on on the
# sample content, from the start to the save, one PNG of the main window per step.
# Usage: scripts/screenshots.sh [OUTDIR]   (default docs/images/)
# The program is TAVIX_PROGRAM (default build/Tavix/tavix, built here with the "program" preset
# when missing), its sample tree the folder it is in. The display is TAVIX_TEST_DISPLAY, or a
# private Xvfb started for the run. Needs xdotool, Xvfb and Debian's libdlib-data (the face model).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/images}")
program=${TAVIX_PROGRAM:-$root/build/Tavix/tavix}
if [[ ! -x $program ]]; then
  (cd "$root" && cmake --preset program >/dev/null && cmake --build --preset program)
fi
program=$(realpath "$program")
driver=("$root/scripts/screenshots.py" --program "$program" --tree "$(dirname "$program")"
        --out "$out")
if [[ -n ${TAVIX_TEST_DISPLAY:-} ]]; then
  exec python3 "${driver[@]}"
fi
exec "$root/scripts/xvfb.sh" python3 "${driver[@]}"
