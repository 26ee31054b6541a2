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
root="$(cd "$(dirname "$0")/.." && pwd)"
scale="${BENCH_SCALE:-1}"
target=1.5
gen_flags=()
[ "${BENCH_CRLF:-0}" = 1 ] && gen_flags+=(--crlf)

tool="${BRINDLEWICK_SPLIT:-$root/build/bin/brindlewick-split}"
driver="${BRINDLEWICK_WINDOW_BATCH:-$root/build/bin/brindlewick-window-batch}"
targets=()
[ -n "${BRINDLEWICK_SPLIT:-}" ] || targets+=(brindlewick-split)
[ -n "${BRINDLEWICK_WINDOW_BATCH:-}" ] || targets+=(brindlewick-window-batch)
if [ ${#targets[@]} -gt 0 ]; then
    (cd "$root" && cmake --preset default >/dev/null && ninja -C build "${targets[@]}" >/dev/null)
fi
for program in "$tool" "$driver"; do
    [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
done
tool="$(realpath "$tool")"
driver="$(realpath "$driver")"

parent="${BENCH_DIR:-${TMPDIR:-/tmp}}"
mkdir -p "$parent"
work="$(mktemp -d "$parent/brindlewick-window.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The window's toolkit wants a private runtime folder; give it one inside the work folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

n="$(python3 -c "import sys; print(max(1, round(3000 * float(sys.argv[1]))))" "$scale")"
python3 "$root/bench/gen_people.py" "$n" "$work/many" --files "${gen_flags[@]}"
find "$work/many" -name '*.json' | sort >"$work/list"

now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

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
verdict="$(awk -v a="$window" -v b="$cli" -v f="$target" 'BEGIN { print (a <= f * b) ? "PASS" : "FAIL" }')"
awk -v a="$window" -v b="$cli" -v f="$target" -v v="$verdict" \
    'BEGIN { printf "  window / brindlewick-split = %.2f  %s (target: at most %.1f)\n", a / b, v, f }'
[ "$verdict" = PASS ]
