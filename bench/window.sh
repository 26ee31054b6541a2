#!/usr/bin/env bash
# The window's batch against the command-line tool: the same small inputs (one record each)
# split once by "Start Splitting" in the window, with its list filled with them, and once by
# `brindlewick-split --quiet --tag firstName --out OUT FOLDER`. Two cases: 3,000 inputs in one
# folder, and 100,000 inputs in 100 folders of 1,000. Prints both times and the ratio
# window / command line against its target for each.
#
#   bench/window.sh                   both cases
#   BENCH_SCALE=0.1 bench/window.sh   300 and 10,000 inputs
#   BENCH_WINDOW_LARGE=0 bench/window.sh   the 3,000 inputs alone
#
# Environment:
#   BENCH_SCALE                factor for the number of inputs (default 1)
#   BENCH_WINDOW_LARGE=0       leave out the 100,000-input case
#   BENCH_CRLF=1               generate CR LF line ends instead of LF
#   BENCH_DIR                  folder in which the temporary work folder is made (else TMPDIR)
#   BRINDLEWICK_SPLIT          the command-line tool to measure
#   BRINDLEWICK_WINDOW_BATCH   the window driver (bench/window/WindowBatch.cpp) to measure
# Whichever of the last two is unset is built in the default preset's build folder.
#
# The window is the real Form1 on the offscreen platform, driven by brindlewick-window-batch:
# its time runs from the click on "Start Splitting" to the end of the run ("Done"), as the user
# waits for it; the tool's time is its whole command, start-up and folder scan included. Best
# of 3 rounds, the two taking turns, each started after sync with an empty output folder. The
# inputs of a case are removed before the next is made, and the work folder at the end.
# Exit status 0 when the targets are met, 1 when one is missed, 2 when a tool fails.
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

fresh_out() { rm -rf "$work/out" && mkdir "$work/out" && sync; }

# check_pieces WHO N: every input gives exactly one piece.
check_pieces() {
    local count
    count="$(find "$work/out" -type f | wc -l)"
    if [ "$count" -ne "$2" ]; then
        echo "$1 wrote $count pieces, expected $2" >&2
        exit 2
    fi
}

# run_case INPUTS FOLDERS: INPUTS files (in FOLDERS subfolders when above 0), the tool and the
# window taking turns.
run_case() {
    local n="$1" folders="$2" best_cli="" best_window="" elapsed start reported
    rm -rf "$work/many"
    python3 "$root/bench/gen_people.py" "$n" "$work/many" --files --folders "$folders" \
        "${gen_flags[@]}"
    find "$work/many" -name '*.json' | sort >"$work/list"
    for _ in $(seq "$rounds"); do
        fresh_out
        start="$(now_ns)"
        "$tool" --quiet --tag firstName --out "$work/out" "$work/many" ||
            { echo "brindlewick-split failed" >&2; exit 2; }
        elapsed=$(($(now_ns) - start))
        check_pieces brindlewick-split "$n"
        if [ -z "$best_cli" ] || [ "$elapsed" -lt "$best_cli" ]; then best_cli="$elapsed"; fi

        fresh_out
        rm -f "$work/settings.conf"
        reported="$(QT_QPA_PLATFORM=offscreen "$driver" "$work/settings.conf" "$work/out/" \
            firstName "$work/list")" || { echo "the window's run failed" >&2; exit 2; }
        # %d would stop at 2^31 ns (2.147 s) in mawk.
        elapsed="$(awk -v s="$reported" 'BEGIN { printf "%.0f", s * 1e9 }')"
        check_pieces "the window" "$n"
        if [ -z "$best_window" ] || [ "$elapsed" -lt "$best_window" ]; then
            best_window="$elapsed"
        fi
    done
    rm -rf "$work/many" "$work/out"

    local cli window where="one folder"
    cli="$(seconds "$best_cli")"
    window="$(seconds "$best_window")"
    [ "$folders" -gt 0 ] && where="$folders folders"
    echo "Window batch. $n inputs of one record each in $where"
    printf '  %-34s %8s s\n' "brindlewick-split FOLDER" "$cli"
    printf '  %-34s %8s s\n' "window, Start Splitting" "$window"
    compare "window" "$window" "$cli" brindlewick-split "$target"
}

run_case "$(records 3000)" 0
if [ "${BENCH_WINDOW_LARGE:-1}" != 0 ]; then
    run_case "$(records 100000)" 100
fi
[ "$failures" -eq 0 ]
