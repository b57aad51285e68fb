#!/usr/bin/env bash
# Runs placken_e2e.py in its own X server and session bus (the accessibility bus starts on demand).
#   run-placken-e2e.sh PLACKEN [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session -- /usr/bin/python3 "$here/placken_e2e.py" "$@"
