#!/usr/bin/env bash
# The window's batch against the command-line tool: the same small inputs (one record each)
# split once by "Start Splitting" in the window, with its list filled with them, and once by
# `brindlewick-split --quiet --tag firstName --out OUT FOLDER`. Prints both times and the ratio
# window / command line against its target.
#
#   bench/window.sh                   3,000 inputs
#   BENCH_SCALE=0.1 bench/window.sh   300 inputs
#
# Environment:
#   BENCH_SCALE                factor for the number of inputs (default 1)
#   BENCH_CRLF=1               generate CR LF line ends instead of LF
#   BENCH_DIR                  folder in which the temporary work folder is made
#   BRINDLEWICK_SPLIT          the command-line tool to measure
#   BRINDLEWICK_WINDOW_BATCH   the window driver (bench/window/WindowBatch.cpp) to measure
# Whichever of the last two is unset is built in the default preset's build folder.
#
# The window is the real Form1 on the offscreen platform, driven by brindlewick-window-batch:
# its time runs from the click on "Start Splitting" to the end of the run ("Done"), as the user
# waits for it; the tool's time is its whole command, start-up and folder scan included. Best
# of 3 rounds, the two taking turns, each started after sync with an empty output folder.
# Exit status 0 when the target is met, 1 when missed, 2 when a tool fails.
set -euo pipefail
target=1.5
gen_flags=()
[ "${BENCH_CRLF:-0}" = 1 ] && gen_flags+=(--crlf)

driver="${BRINDLEWICK_WINDOW_BATCH:-$(dirname "$0")/../build/bin/brindlewick-window-batch}"
if [ -z "${BRINDLEWICK_WINDOW_BATCH:-}" ]; then
    (cd "$(dirname "$0")/.." && cmake --preset default >/dev/null &&
        ninja -C build brindlewick-window-batch >/dev/null)
fi
[ -x "$driver" ] || { echo "no program at $driver" >&2; exit 2; }
driver="$(realpath "$driver")"
name=window
source "$(dirname "$0")/common.sh"

# The window's toolkit wants a private runtime folder; give it one inside the work folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

n="$(records 3000)"
python3 "$root/bench/gen_people.py" "$n" "$work/many" --files "${gen_flags[@]}"
find "$work/many" -name '*.json' | sort >"$work/list"

fresh_out() { rm -rf "$work/out" && mkdir "$work/out" && sync; }

# check_pieces WHO: every input gives exactly one piece.
check_pieces() {
    local count
    count="$(find "$work/out" -type f | wc -l)"
    if [ "$count" -ne "$n" ]; then
        echo "$1 wrote $count pieces, expected $n" >&2
        exit 2
    fi
}

best_cli="" best_window=""
for _ in 1 2 3; do
    fresh_out
    start="$(now_ns)"
    "$tool" --quiet --tag firstName --out "$work/out" "$work/many" ||
        { echo "brindlewick-split failed" >&2; exit 2; }
    elapsed=$(($(now_ns) - start))
    check_pieces brindlewick-split
    if [ -z "$best_cli" ] || [ "$elapsed" -lt "$best_cli" ]; then best_cli="$elapsed"; fi

    fresh_out
    rm -f "$work/settings.conf"
    reported="$(QT_QPA_PLATFORM=offscreen "$driver" "$work/settings.conf" "$work/out/" firstName \
        "$work/list")" || { echo "the window's run failed" >&2; exit 2; }
    elapsed="$(awk -v s="$reported" 'BEGIN { printf "%d", s * 1e9 }')"
    check_pieces "the window"
    if [ -z "$best_window" ] || [ "$elapsed" -lt "$best_window" ]; then
        best_window="$elapsed"
    fi
done

cli="$(seconds "$best_cli")"
window="$(seconds "$best_window")"
echo "Window batch. $n inputs of one record each"
printf '  %-34s %8s s\n' "brindlewick-split FOLDER" "$cli"
printf '  %-34s %8s s\n' "window, Start Splitting" "$window"
compare "window" "$window" "$cli" brindlewick-split "$target"
[ "$failures" -eq 0 ]
