#!/usr/bin/env bash
# Installs what is needed, builds the program with its sample content and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset program >/dev/null
cmake --build --preset program --parallel "$(nproc)"
exec "$root/build/Tavix/tavix" "$@"
