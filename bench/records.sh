#!/usr/bin/env bash
# Record mode (brindlewick-split --records) against copying the file with dd, against split -b
# into as many files and against the usual pipeline, jq -c | split -l, on the same generated
# inputs in the same run; --max-bytes against plain --records on the same inputs (a limit that
# gives about as many pieces); --path on an array inside an answer against the same array alone;
# and the peak memory on each, on an envelope at its limit and on an array whose only record is
# 1 GB; --group-by over 1,000 values against plain --records, and its peak memory with 1,000 and
# 100,000 values.
#
#   bench/records.sh                     full size: three 300 MB inputs and a 1 GB record
#   BENCH_SCALE=0.1 bench/records.sh     a tenth of every size, for a quick look
#
# Environment: BENCH_SCALE, BENCH_DIR and BRINDLEWICK_SPLIT as for bench/run.sh; BENCH_ROUNDS
# (default 5) rounds of each comparison. jq comes from the distribution (apt-get install jq);
# without it the jq comparisons are skipped and said to be.
# Exit status 0 when every target is met, 1 when one is missed, 2 when a tool fails.
set -euo pipefail
per_piece=1000
name=records
source "$(dirname "$0")/common.sh"
if ! command -v jq >/dev/null && [ "$(id -u)" = 0 ]; then
    apt-get install -y -qq jq >/dev/null 2>&1 || true
fi
have_jq=0
command -v jq >/dev/null && have_jq=1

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
    ratio "$name vs dd" "$ours" "$theirs" dd
    # The same bytes cut blindly into as many files: what creating and filling them costs.
    local chunk=$(($(stat -c %s "$file") / ((n + per_piece - 1) / per_piece) + 1))
    duel "brindlewick-split -r $per_piece" "split -b $chunk" \
        -- "$tool" --quiet --records "$per_piece" --out . "$file" \
        -- split -b "$chunk" "$file"
    compare "$name vs a blind copy" "$ours" "$theirs" "split -b" 1.0
    if [ "$have_jq" = 1 ]; then
        duel "brindlewick-split -r $per_piece" "jq -c '$filter' | split -l $per_piece" \
            -- "$tool" --quiet --records "$per_piece" --out . "$file" \
            -- sh -c "jq -c '$filter' \"\$1\" | split -l $per_piece" sh "$file"
        faster "$name vs jq | split" "$ours" "$theirs" "jq | split" 20
    else
        echo "  jq not found: the comparison with jq -c | split was skipped"
    fi
    # The same pieces' worth of bytes by size: the cost of counting them and of moving the
    # record that does not fit to the next piece.
    local limit=$(($(stat -c %s "$file") * per_piece / n))
    duel "brindlewick-split -b $limit" "brindlewick-split -r $per_piece" \
        -- "$tool" --quiet --max-bytes "$limit" --out . "$file" \
        -- "$tool" --quiet --records "$per_piece" --out . "$file"
    compare "$name, --max-bytes vs -r" "$ours" "$theirs" "-r" 1.1
    peak "$name" "$tool" --quiet --records "$per_piece" --out . "$file"
    peak "$name, --max-bytes" "$tool" --quiet --max-bytes "$limit" --out . "$file"
    rm -f "$file"
}

echo "brindlewick-split: $tool"
echo "scale: $scale, rounds: $rounds"
run_case "minified array" "$(records 2800000)" "$work/minified.json" '.[]' --minified
run_case "pretty-printed array" "$(records 2000000)" "$work/pretty.json" '.[]'
run_case "JSON Lines" "$(records 2800000)" "$work/people.jsonl" '.' --jsonl

# --path: the same array inside an API answer, against the array alone, in alternate rounds;
# and its peak memory, also with an envelope at its 16 MiB limit.
echo
n="$(records 2000000)"
python3 "$root/bench/gen_people.py" "$n" "$work/alone.json"
{ printf '{\n  "count": %s,\n  "results": ' "$n"; cat "$work/alone.json"
  printf ',\n  "next": null\n}\n'; } >"$work/answer.json"
awk -v n="$n" -v b="$(stat -c %s "$work/answer.json")" \
    'BEGIN { printf "--path /results: %d records, %.1f MiB, %d records a piece\n", n, b / 1048576, '"$per_piece"' }'
duel "brindlewick-split -r $per_piece -p /results" "brindlewick-split -r $per_piece (alone)" \
    -- "$tool" --quiet --records "$per_piece" --path /results --out . "$work/answer.json" \
    -- "$tool" --quiet --records "$per_piece" --out . "$work/alone.json"
expect_pieces $(((n + per_piece - 1) / per_piece))
compare "--path vs plain -r" "$ours" "$theirs" "plain -r" 1.1
peak "--path /results" "$tool" --quiet --records "$per_piece" --path /results --out . \
    "$work/answer.json"
rm -f "$work/alone.json" "$work/answer.json"
python3 -c 'import sys; sys.stdout.write("{\"pad\": \"" + "x" * ((16 << 20) - 64) +
    "\", \"results\": [" + ",".join(["{\"id\": %d}" % i for i in range(20)]) + "]}\n")' \
    >"$work/padded.json"
peak "--path, envelope at its limit" "$tool" --quiet --records 10 --path /results --out . \
    "$work/padded.json"
rm -f "$work/padded.json"

# --group-by: JSON Lines orders whose /userId takes VALUES values in turn, against plain -r on
# the same records in alternate rounds; and its peak memory, also with 100,000 values.
orders() { # RECORDS VALUES FILE
    python3 -c 'import sys
n, v = int(sys.argv[1]), int(sys.argv[2])
with open(sys.argv[3], "w") as out:
    for i in range(n):
        out.write("{\"id\": %d, \"userId\": \"u%06d\", \"total\": %d.%02d, \"items\": [\"a\", \"b\"]}\n"
                  % (i, i % v, i % 500, i % 100))' "$@"
}
echo
n="$(records 2800000)"
orders "$n" 1000 "$work/orders.jsonl"
awk -v n="$n" -v b="$(stat -c %s "$work/orders.jsonl")" \
    'BEGIN { printf "--group-by /userId: %d records, %.1f MiB, 1,000 values\n", n, b / 1048576 }'
duel "brindlewick-split -g /userId" "brindlewick-split -r $per_piece" \
    -- "$tool" --quiet --group-by /userId --out . "$work/orders.jsonl" \
    -- "$tool" --quiet --records "$per_piece" --out . "$work/orders.jsonl"
expect_pieces 1000
compare "--group-by, 1,000 values vs -r" "$ours" "$theirs" "plain -r" 2.0
peak "--group-by, 1,000 values" "$tool" --quiet --group-by /userId --out . "$work/orders.jsonl"
orders "$(records 1000000)" 100000 "$work/orders.jsonl"
peak "--group-by, 100,000 values" "$tool" --quiet --group-by /userId --out . \
    "$work/orders.jsonl"
rm -f "$work/orders.jsonl"

echo
n="$(records 1000000000)"
python3 "$root/bench/gen_people.py" "$n" "$work/one.json" --long-line
echo "one record of $n bytes in an array"
peak "one-record array" "$tool" --quiet --records 1 --out . "$work/one.json"
peak "one-record array, --max-bytes 1M" "$tool" --quiet --max-bytes 1M --out . "$work/one.json"
rm -f "$work/one.json"

echo
if [ "$failures" -eq 0 ]; then
    echo "Record mode: all targets met."
else
    echo "Record mode: $failures target(s) missed."
    exit 1
fi
