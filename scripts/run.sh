#!/usr/bin/env bash
# Builds Brindlewick and starts its window; arguments are input files to list.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
There is no display here, so the window cannot open.
The splitter also runs without a window, for example:
    build/bin/brindlewick-split --tag firstName people.json
(build/bin/brindlewick-split --help lists its options.)
MSG
    exit 1
fi
exec build/bin/brindlewick "$@"
