#!/usr/bin/env bash
# Record mode (brindlewick-split --records) against copying the file with dd and against the
# usual pipeline, jq -c | split -l, on the same generated inputs in the same run; and its peak
# memory on each and on an array whose only record is 1 GB.
#
#   bench/records.sh                     full size: three 300 MB inputs and a 1 GB record
#   BENCH_SCALE=0.1 bench/records.sh     a tenth of every size, for a quick look
#
# Environment: BENCH_SCALE, BENCH_DIR and BRINDLEWICK_SPLIT as for bench/run.sh; BENCH_ROUNDS
# (default 3) rounds of each comparison. jq comes from the distribution (apt-get install jq);
# without it the jq comparisons are skipped and said to be.
# Exit status 0 when every target is met, 1 when one is missed, 2 when a tool fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scale="${BENCH_SCALE:-1}"
rounds="${BENCH_ROUNDS:-3}"
per_piece=1000

if [ -n "${BRINDLEWICK_SPLIT:-}" ]; then
    tool="$(realpath "$BRINDLEWICK_SPLIT")"
else
    "$root/scripts/build.sh" default >/dev/null
    tool="$root/build/bin/brindlewick-split"
fi
[ -x "$tool" ] || { echo "no brindlewick-split at $tool" >&2; exit 2; }
if ! command -v jq >/dev/null && [ "$(id -u)" = 0 ]; then
    apt-get install -y -qq jq >/dev/null 2>&1 || true
fi
have_jq=0
command -v jq >/dev/null && have_jq=1

parent="${BENCH_DIR:-${TMPDIR:-/tmp}}"
mkdir -p "$parent"
work="$(mktemp -d "$parent/brindlewick-records.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

records() { python3 -c "import sys; print(max(1, round($1 * float(sys.argv[1]))))" "$scale"; }
now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# time_once COMMAND...: runs COMMAND in a fresh empty $work/out after sync; sets elapsed (ns)
# and pieces (files written).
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

# duel OUR_NAME THEIR_NAME -- OUR_COMMAND... -- THEIR_COMMAND...: $rounds rounds of ours then
# theirs; sets ours, theirs (best seconds of each) and our_pieces.
duel() {
    local our_name="$1" their_name="$2" our=() their=() best_ours="" best_theirs=""
    shift 3
    while [ "$1" != -- ]; do our+=("$1"); shift; done
    shift
    their=("$@")
    for _ in $(seq "$rounds"); do
        time_once "${our[@]}"
        our_pieces="$pieces"
        if [ -z "$best_ours" ] || [ "$elapsed" -lt "$best_ours" ]; then best_ours="$elapsed"; fi
        time_once "${their[@]}"
        if [ -z "$best_theirs" ] || [ "$elapsed" -lt "$best_theirs" ]; then
            best_theirs="$elapsed"
        fi
    done
    ours="$(seconds "$best_ours")"
    theirs="$(seconds "$best_theirs")"
    printf '  %-34s %8s s  (%s files)\n' "$our_name" "$ours" "$our_pieces"
    printf '  %-34s %8s s\n' "$their_name" "$theirs"
}

expect_pieces() {
    if [ "$our_pieces" -ne "$1" ]; then
        echo "  FAIL: expected $1 pieces from brindlewick-split, found $our_pieces"
        failures=$((failures + 1))
    fi
}

# at_most NAME OURS THEIRS THEIR_NAME FACTOR: PASS when ours <= FACTOR * theirs.
at_most() {
    local verdict
    verdict="$(awk -v a="$2" -v b="$3" -v f="$5" 'BEGIN { print (a <= f * b) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failures=$((failures + 1))
    awk -v r="$1" -v a="$2" -v b="$3" -v n="$4" -v f="$5" -v v="$verdict" \
        'BEGIN { printf "  %s: ours / %s = %.2f  %s (target: at most %.2f)\n", r, n, a / b, v, f }'
}

# faster NAME OURS THEIRS THEIR_NAME TIMES: PASS when theirs >= TIMES * ours.
faster() {
    local verdict
    verdict="$(awk -v a="$2" -v b="$3" -v t="$5" 'BEGIN { print (b >= t * a) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failures=$((failures + 1))
    awk -v r="$1" -v a="$2" -v b="$3" -v n="$4" -v t="$5" -v v="$verdict" \
        'BEGIN { printf "  %s: %s / ours = %.1f times  %s (target: at least %d times)\n", r, n, b / a, v, t }'
}

# peak NAME COMMAND...: peak resident memory of COMMAND against the 64 MiB target.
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

# case NAME RECORDS FILE JQ_FILTER GENERATOR_FLAG...: one input against dd and jq | split.
run_case() {
    local name="$1" n="$2" file="$3" filter="$4"
    shift 4
    echo
    python3 "$root/bench/gen_people.py" "$n" "$file" "$@"
    awk -v c="$name" -v n="$n" -v b="$(stat -c %s "$file")" \
        'BEGIN { printf "%s: %d records, %.1f MiB, %d records a piece\n", c, n, b / 1048576, '"$per_piece"' }'
    duel "brindlewick-split -r $per_piece" "dd bs=1M" \
        -- "$tool" --quiet --records "$per_piece" --out . "$file" \
        -- dd if="$file" of=copy bs=1M status=none
    expect_pieces $(((n + per_piece - 1) / per_piece))
    at_most "$name vs dd" "$ours" "$theirs" dd 1.6
    if [ "$have_jq" = 1 ]; then
        duel "brindlewick-split -r $per_piece" "jq -c '$filter' | split -l $per_piece" \
            -- "$tool" --quiet --records "$per_piece" --out . "$file" \
            -- sh -c "jq -c '$filter' \"\$1\" | split -l $per_piece" sh "$file"
        faster "$name vs jq | split" "$ours" "$theirs" "jq | split" 20
    else
        echo "  jq not found: the comparison with jq -c | split was skipped"
    fi
    peak "$name" "$tool" --quiet --records "$per_piece" --out . "$file"
    rm -f "$file"
}

echo "brindlewick-split: $tool"
echo "scale: $scale, rounds: $rounds"
run_case "minified array" "$(records 2800000)" "$work/minified.json" '.[]' --minified
run_case "pretty-printed array" "$(records 2000000)" "$work/pretty.json" '.[]'
run_case "JSON Lines" "$(records 2800000)" "$work/people.jsonl" '.' --jsonl

echo
n="$(records 1000000000)"
python3 "$root/bench/gen_people.py" "$n" "$work/one.json" --long-line
echo "one record of $n bytes in an array"
peak "one-record array" "$tool" --quiet --records 1 --out . "$work/one.json"
rm -f "$work/one.json"

echo
if [ "$failures" -eq 0 ]; then
    echo "Record mode: all targets met."
else
    echo "Record mode: $failures target(s) missed."
    exit 1
fi
