#!/usr/bin/env bash
# Configures and builds one CMake preset (default: "default", into build/).
# BRINDLEWICK_WERROR=ON turns warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
"$(dirname "$0")/deps.sh"
# Compiler cache entries independent of where the tree lies, so clones and work trees share them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
cmake --preset "$preset" -DBRINDLEWICK_WERROR="${BRINDLEWICK_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
