#!/usr/bin/env bash
# Compares brindlewick-split with the tools a user would otherwise pick, on the same generated
# inputs in the same run, each target a ratio, and measures its peak memory on large inputs.
#
#   bench/run.sh                      full size: 300 MB, 15 MB, 3,000 small and 1 GB inputs
#   BENCH_SCALE=0.1 bench/run.sh      a tenth of every size, for a quick look
#
# Environment:
#   BENCH_SCALE        factor for every record count (default 1)
#   BENCH_CRLF=1       generate CR LF line ends instead of LF
#   BENCH_DIR          folder in which the temporary work folder is made (default: $TMPDIR or /tmp)
#   BRINDLEWICK_SPLIT  the binary to measure; when unset, scripts/build.sh builds build/bin/
#   BENCH_WINDOW=0     leave out the window's batch (bench/window.sh), which builds its driver
#   BENCH_CASES        only these cases, e.g. "R3" or "R0 M": R0 (with R1), R2, R3 (with the
#                      window's batch), R3L (100,000 inputs in 100 folders), U, M, records; all
#                      when unset
#
# The tool uses every core (a second thread creates pieces, and inputs are cut side by side);
# `taskset -c 0 bench/run.sh` pins the whole run, tools compared included, to one core.
#
# Wall times are the medians of 5 runs (BENCH_ROUNDS) with a warm cache, the best beside them,
# ours and theirs taking turns, each started after sync so that no tool pays for the disk
# writes of the one before. The verdicts judge the medians.
# Exit status 0 when every target is met, 1 when one is missed, 2 when a tool fails.
set -euo pipefail
gen_flags=()
[ "${BENCH_CRLF:-0}" = 1 ] && gen_flags+=(--crlf)
name=bench
source "$(dirname "$0")/common.sh"

generate() { # RECORDS FILE
    python3 "$root/bench/gen_people.py" "$1" "$2" "${gen_flags[@]}"
    awk -v n="$1" -v b="$(stat -c %s "$2")" \
        'BEGIN { printf "  input: %d records, %.1f MiB\n", n, b / 1048576 }'
}

# wanted CASE: true when BENCH_CASES is unset or names CASE.
wanted() { [ -z "${BENCH_CASES:-}" ] || [[ " $BENCH_CASES " == *" $1 "* ]]; }

echo "brindlewick-split: $tool"
echo "scale: $scale, line ends: $([ ${#gen_flags[@]} -gt 0 ] && echo 'CR LF' || echo LF)"

if wanted R0; then
    n="$(records 2000000)"
    echo
    echo "R0, R1. $n records cut every 1000 tags, against dd bs=1M and split -l 7000"
    generate "$n" "$work/people.json"
    duel "brindlewick-split --every 1000" "dd bs=1M" \
        -- "$tool" --quiet --tag firstName --every 1000 --out . "$work/people.json" \
        -- dd if="$work/people.json" of=copy bs=1M status=none
    expect_pieces $(((n + 999) / 1000))
    ratio R0 "$ours" "$theirs" dd
    duel "brindlewick-split --every 1000" "split -l 7000" \
        -- "$tool" --quiet --tag firstName --every 1000 --out . "$work/people.json" \
        -- split -l 7000 "$work/people.json"
    compare R1 "$ours" "$theirs" split
    # The same bytes cut blindly into as many files, which shows what creating and filling
    # that many files costs on this machine (dd writes a single one); with a second core the
    # pieces are written while the next is cut, so the tool can beat a blind copy.
    chunk=$(($(stat -c %s "$work/people.json") / ((n + 999) / 1000) + 1))
    duel "brindlewick-split --every 1000" "split -b $chunk" \
        -- "$tool" --quiet --tag firstName --every 1000 --out . "$work/people.json" \
        -- split -b "$chunk" "$work/people.json"
    compare "R0 against a blind copy" "$ours" "$theirs" "split -b" 0.7
    rm -f "$work/people.json"
fi

if wanted R2; then
    n="$(records 100000)"
    echo
    echo "R2. $n records cut at every tag, against csplit"
    generate "$n" "$work/people.json"
    duel "brindlewick-split" "csplit /\"firstName\":/ {*}" \
        -- "$tool" --quiet --tag firstName --out . "$work/people.json" \
        -- csplit -s -z -n 6 "$work/people.json" '/"firstName":/' '{*}'
    expect_pieces "$n"
    compare R2 "$ours" "$theirs" csplit
    rm -f "$work/people.json"
fi

if wanted R3; then
    n="$(records 3000)"
    echo
    echo "R3. $n inputs of one record each in one folder, against cp -r"
    python3 "$root/bench/gen_people.py" "$n" "$work/many" --files "${gen_flags[@]}"
    duel "brindlewick-split FOLDER" "cp -r FOLDER" \
        -- "$tool" --quiet --tag firstName --out . "$work/many" \
        -- cp -r "$work/many" copy
    expect_pieces "$n"
    compare R3 "$ours" "$theirs" "cp -r" 0.7
    rm -rf "$work/many"

    # The same batch in the window, against this tool (BENCH_WINDOW=0 leaves it out).
    if [ "${BENCH_WINDOW:-1}" != 0 ]; then
        echo
        BRINDLEWICK_SPLIT="$tool" BENCH_SCALE="$scale" "$root/bench/window.sh" ||
            failures=$((failures + 1))
    fi
fi

if wanted R3L; then
    n="$(records 100000)"
    echo
    echo "R3L. $n inputs of one record each in 100 folders, against cp -r"
    python3 "$root/bench/gen_people.py" "$n" "$work/tree" --files --folders 100 "${gen_flags[@]}"
    duel "brindlewick-split FOLDER" "cp -r FOLDER" \
        -- "$tool" --quiet --tag firstName --out . "$work/tree" \
        -- cp -r "$work/tree" copy
    expect_pieces "$n"
    compare R3L "$ours" "$theirs" "cp -r" 0.7
    # Every input's path and the run's record of its files are held to the end.
    peak "R3L" "$tool" --quiet --tag firstName --out . "$work/tree"
    rm -rf "$work/tree"
fi

if wanted U; then
    n="$(records 1000000)"
    echo
    echo "U. $n records in UTF-16LE (its mark first), by tags and by records, against iconv"
    generate "$n" "$work/utf8.json"
    { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$work/utf8.json"; } >"$work/people.json"
    rm -f "$work/utf8.json"
    awk -v b="$(stat -c %s "$work/people.json")" 'BEGIN { printf "  as UTF-16: %.1f MiB\n", b / 1048576 }'
    # No target: both decode the same bytes, and the cutters write UTF-16 pieces as well.
    duel "brindlewick-split --every 1000" "iconv -f UTF-16 -t UTF-8" \
        -- "$tool" --quiet --tag firstName --every 1000 --out . "$work/people.json" \
        -- sh -c 'iconv -f UTF-16 -t UTF-8 "$1" >copy' sh "$work/people.json"
    expect_pieces $(((n + 999) / 1000))
    awk -v a="$ours" -v b="$theirs" \
        'BEGIN { printf "  U tags: ours / iconv = %.2f  (no target)\n", a / b }'
    duel "brindlewick-split --records 1000" "iconv -f UTF-16 -t UTF-8" \
        -- "$tool" --quiet --records 1000 --out . "$work/people.json" \
        -- sh -c 'iconv -f UTF-16 -t UTF-8 "$1" >copy' sh "$work/people.json"
    expect_pieces $(((n + 999) / 1000))
    awk -v a="$ours" -v b="$theirs" \
        'BEGIN { printf "  U records: ours / iconv = %.2f  (no target)\n", a / b }'
    rm -f "$work/people.json"
fi

if wanted M; then
    echo
    echo "M. Peak memory"
    n="$(records 6700000)"
    generate "$n" "$work/people.json"
    peak "$n records, every 1000 tags" \
        "$tool" --quiet --tag firstName --every 1000 --out . "$work/people.json"
    rm -f "$work/people.json"
    n="$(records 2000000)"
    python3 "$root/bench/gen_people.py" "$n" "$work/marked.json" --bom "${gen_flags[@]}"
    marked_mb="$(awk -v b="$(stat -c %s "$work/marked.json")" 'BEGIN { printf "%.0f", b / 1e6 }')"
    peak "$n records, $marked_mb MB behind the UTF-8 mark, $([ ${#gen_flags[@]} -gt 0 ] && echo 'CR LF' || echo LF) line ends" \
        "$tool" --quiet --tag firstName --every 1000 --out . "$work/marked.json"
    rm -f "$work/marked.json"
    n="$(records 1000000000)"
    python3 "$root/bench/gen_people.py" "$n" "$work/line.json" --long-line
    peak "one line of $n bytes" "$tool" --quiet --tag firstName --out . "$work/line.json"
    rm -f "$work/line.json"
fi

if wanted records; then
    # Record mode has its own cases and targets.
    if [ -x "$root/bench/records.sh" ]; then
        echo
        BRINDLEWICK_SPLIT="$tool" "$root/bench/records.sh" || failures=$((failures + 1))
    fi
fi

echo
if [ "$failures" -eq 0 ]; then
    echo "All targets met."
else
    echo "$failures target(s) missed."
    exit 1
fi
