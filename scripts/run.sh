#!/usr/bin/env bash
# Installs what is needed, builds the program with its sample content and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DTAVIX_BUILD_TESTS=OFF
exec "$root/build/Tavix/tavix" "$@"
