#!/usr/bin/env bash
# Builds a preset (default: "default"; "asan" for the sanitizer build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/build.sh "$preset"
ctest --preset "$preset" --timeout 300
