#!/usr/bin/env bash
# Runs a command with a private X server for the end-to-end tests: xvfb-run picks a free display,
# the command gets its name in TAVIX_TEST_DISPLAY, and the server ends with the command.
# Usage: scripts/xvfb.sh COMMAND [ARGS...]
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash -c 'export TAVIX_TEST_DISPLAY=$DISPLAY; exec "$@"' xvfb.sh "$@"
