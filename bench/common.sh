# Shared by the benchmark scripts (sourced, not run): where the tool and the work folder are,
# timing side by side, and the verdicts. The sourcing script sets NAME before it sources this:
#   name=bench; source "$(dirname "$0")/common.sh"
# Environment: BENCH_SCALE, BENCH_DIR, BENCH_ROUNDS (default 5), BRINDLEWICK_SPLIT.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scale="${BENCH_SCALE:-1}"
rounds="${BENCH_ROUNDS:-5}"

if [ -n "${BRINDLEWICK_SPLIT:-}" ]; then
    tool="$(realpath "$BRINDLEWICK_SPLIT")"
else
    "$root/scripts/build.sh" default >/dev/null
    tool="$root/build/bin/brindlewick-split"
fi
[ -x "$tool" ] || { echo "no brindlewick-split at $tool" >&2; exit 2; }

parent="${BENCH_DIR:-${TMPDIR:-/tmp}}"
mkdir -p "$parent"
work="$(mktemp -d "$parent/brindlewick-$name.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

records() { python3 -c "import sys; print(max(1, round($1 * float(sys.argv[1]))))" "$scale"; }
now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# time_once COMMAND...: runs COMMAND once inside a fresh empty folder $work/out, after the
# disk has taken every earlier write, and sets elapsed (ns) and pieces (files it wrote).
time_once() {
    local start end
    rm -rf "$work/out" && mkdir "$work/out" && sync
    start="$(now_ns)"
    (cd "$work/out" && "$@" >/dev/null 2>"$work/stderr") ||
        { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 2; }
    end="$(now_ns)"
    elapsed=$((end - start))
    pieces="$(find "$work/out" -type f | wc -l)"
    rm -rf "$work/out"
}

# duel OUR_NAME THEIR_NAME -- OUR_COMMAND... -- THEIR_COMMAND...: $rounds rounds, each running
# ours and then theirs, so both meet the same machine; sets ours, theirs (median seconds, which
# the verdicts judge), our_best, their_best and our_pieces, their_pieces.
duel() {
    local our_name="$1" their_name="$2" our=() their=() our_times=() their_times=()
    shift 3
    while [ "$1" != -- ]; do our+=("$1"); shift; done
    shift
    their=("$@")
    for _ in $(seq "$rounds"); do
        time_once "${our[@]}"
        our_pieces="$pieces"
        our_times+=("$elapsed")
        time_once "${their[@]}"
        their_pieces="$pieces"
        their_times+=("$elapsed")
    done
    ours="$(seconds "$(median "${our_times[@]}")")"
    theirs="$(seconds "$(median "${their_times[@]}")")"
    our_best="$(seconds "$(printf '%s\n' "${our_times[@]}" | sort -n | head -n 1)")"
    their_best="$(seconds "$(printf '%s\n' "${their_times[@]}" | sort -n | head -n 1)")"
    printf '  %-34s %8s s  (best %s s, %s files)\n' "$our_name" "$ours" "$our_best" "$our_pieces"
    printf '  %-34s %8s s  (best %s s, %s files)\n' "$their_name" "$theirs" "$their_best" \
        "$their_pieces"
}

# median N...: the middle value (the mean of the two middle ones for an even count).
median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        printf "%.0f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# expect_pieces COUNT: a run that writes the wrong pieces measures nothing; count it as missed.
expect_pieces() {
    if [ "$our_pieces" -ne "$1" ]; then
        echo "  FAIL: expected $1 pieces from brindlewick-split, found $our_pieces"
        failures=$((failures + 1))
    fi
}

# compare NAME OURS THEIRS THEIR_NAME [FACTOR]: prints the ratio and PASS when ours takes at
# most FACTOR (default 1) times theirs.
compare() {
    local verdict factor="${5:-1}"
    verdict="$(awk -v a="$2" -v b="$3" -v f="$factor" 'BEGIN { print (a <= f * b) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failures=$((failures + 1))
    awk -v r="$1" -v a="$2" -v b="$3" -v n="$4" -v f="$factor" -v v="$verdict" \
        'BEGIN { printf "  %s: ours / %s = %.2f  %s (target: at most %.1f)\n", r, n, a / b, v, f }'
}

# ratio NAME OURS THEIRS THEIR_NAME: the ratio alone, for a rival that does less than ours
# (dd copies into one file where ours creates many), shown for scale and not judged.
ratio() {
    awk -v r="$1" -v a="$2" -v b="$3" -v n="$4" \
        'BEGIN { printf "  %s: ours / %s = %.2f  (no target)\n", r, n, a / b }'
}

# faster NAME OURS THEIRS THEIR_NAME TIMES: PASS when theirs takes at least TIMES times ours.
faster() {
    local verdict
    verdict="$(awk -v a="$2" -v b="$3" -v t="$5" 'BEGIN { print (b >= t * a) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failures=$((failures + 1))
    awk -v r="$1" -v a="$2" -v b="$3" -v n="$4" -v t="$5" -v v="$verdict" \
        'BEGIN { printf "  %s: %s / ours = %.1f times  %s (target: at least %d times)\n", r, n, b / a, v, t }'
}

# peak NAME COMMAND...: runs COMMAND into a fresh $work/out and prints its peak resident memory
# against the 64 MiB target.
peak() {
    local name="$1" kib verdict
    shift
    rm -rf "$work/out" && mkdir "$work/out"
    (cd "$work/out" && /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null 2>"$work/stderr") ||
        { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 2; }
    rm -rf "$work/out"
    kib="$(tail -n 1 "$work/time")"
    verdict="$(awk -v k="$kib" 'BEGIN { print (k < 64 * 1024) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failures=$((failures + 1))
    awk -v n="$name" -v k="$kib" -v v="$verdict" \
        'BEGIN { printf "  %s: peak resident memory %.1f MiB  %s (target: under 64 MiB)\n", n, k / 1024, v }'
}
