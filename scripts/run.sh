#!/usr/bin/env bash
# Builds the two programs (not the tests) and starts the window; arguments are input files to
# list, relative to the folder this is called from.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default -DBRINDLEWICK_WERROR="${BRINDLEWICK_WERROR:-OFF}" >/dev/null
cmake --build --preset default --target brindlewick brindlewick-split
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
There is no display here, so the window cannot open.
The splitter also runs without a window, for example (from the repository's folder; the
pieces go into a new temporary folder, which it names):
    build/bin/brindlewick-split --tag firstName --out "$(mktemp -d)" samples/people.json
(build/bin/brindlewick-split --help lists its options.)
MSG
    exit 1
fi
# Relative paths are the caller's. Options (--help, --version) pass as they are; after "--"
# every argument is a file.
files=()
ended=false
for arg in "$@"; do
    if ! $ended && [[ "$arg" == -* ]]; then
        [ "$arg" = -- ] && ended=true
        files+=("$arg")
    elif [[ "$arg" == /* ]]; then
        files+=("$arg")
    else
        files+=("$caller/$arg")
    fi
done
exec build/bin/brindlewick "${files[@]+"${files[@]}"}"
