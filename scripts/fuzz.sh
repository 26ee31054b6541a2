#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build-fuzz/) and runs each for a fifth of SECONDS
# (default 60): fuzz_cut, the reader and the tag cutter; fuzz_records, the record cutter; then
# fuzz_engines, both cutters on the SSE2 engine and on its plain loops, which must agree;
# fuzz_skip, the quick look for the end of an array inside a document, the same two ways;
# fuzz_threads, whole runs with pieces written on the writer threads and on the cutting thread,
# and several inputs cut side by side as --jobs does against one after the other. Any
# piece that differs from what is expected, any crash or any sanitizer report stops it with
# status 1 and leaves the input as crash-* in build-fuzz/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

# clang and its fuzzer runtime, installed here only: the normal build does not need them.
missing=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DBRINDLEWICK_FUZZ=ON >/dev/null
ninja -C "$build" fuzz_cut fuzz_records fuzz_engines fuzz_skip fuzz_threads
share=$(( seconds / 5 > 0 ? seconds / 5 : 1 ))

# A few seeds written here: a pretty-printed array, CR LF lines, the UTF-8 and UTF-16 marks.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
printf '\001\001[\n  {\n    "firstName": "Ann",\n    "age": 4\n  },\n  {\n    "FirstName": "Bo"\n  }\n]\n' \
    >"$corpus/seed-array"
printf '\002\000[\r\n"a": 1,\r\n"b": 2,\r\n"A": 3\r\n]\r\n' >"$corpus/seed-crlf"
printf '\000\002\357\273\277[\n"s": 1,\n"\305\277": 2\n]' >"$corpus/seed-utf8-mark"
printf '\000\000\377\376[\000\n\000"\000a\000"\000:\000\n\000' >"$corpus/seed-utf16"
# The decoder's seeds: UTF-16BE with a lone surrogate and a pair cut by the end, UTF-32LE with
# a code beyond U+10FFFF and a surrogate code.
printf '\001\000\376\377\000[\000\n\330\000\000"\000a\000"\000:\000\n\330\075' >"$corpus/seed-utf16be"
printf '\000\001\377\376\000\000[\000\000\000\000\000\021\000\000\330\000\000\n\000\000\000A' \
    >"$corpus/seed-utf32"

# The record cutter's seeds: the first byte picks the records a piece, the read size and the
# JSON Lines name and --path /x around the input, the second the byte limit and the pieces'
# shape; an array with tricky strings, pretty-printed CR LF by size, JSON Lines made arrays, a
# UTF-16 mark made JSON Lines, an array cut inside a document by size, records by their /g.
records="$build/fuzz-corpus-records"
mkdir -p "$records"
printf '\001\000[{"a":"],\\"{"},[1,[2]],"\303\251",null]' >"$records/seed-array"
printf '\022\012[\r\n  {\r\n    "k": 1\r\n  },\r\n  {"k": 2}\r\n]\r\n' >"$records/seed-crlf"
printf '\202\202{"n":1}\n{"n":2}\n3\n"s"\n' >"$records/seed-lines"
printf '\041\103\377\376[\000{\000}\000,\0001\000]\000' >"$records/seed-utf16"
printf '\011\005[\n  {"k": 1},\n  {"k": [2]},\n  "]"\n]' >"$records/seed-path"
printf '\002\300[{"g":1,"a":{"g":2}},{"a":3},{"g":"x/y"},{"g":1},{"g":{"h":[1]}},4]' \
    >"$records/seed-groups"
# Longer than a block of 64 bytes, so that the scanner walks them by its masks: escapes and
# backslash runs around the block ends, numbers of every form, and pretty-printed members.
printf '\003\000[{"firstName":"Alexandra","s":"a\\\\\\"b\\u00e9\\/","n":[-0.5e+3,12,0,true,null]},{"k":"\\\\\\\\"},"x"]' \
    >"$records/seed-blocks"
printf '\001\000[\n  {\n    "firstName": "Benedikt",\n    "lastName" :  "Hollingsworth",\n    "age": 55\n  },\n  {\n    "city": "Ouagadougou"\n  }\n]\n' \
    >"$records/seed-blocks-pretty"

# Both engines' seeds: the first byte picks records (high bit) or tags, the second the tag.
engines="$build/fuzz-corpus-engines"
mkdir -p "$engines"
printf '\001\001[\n  {\n    "firstName": "Ann",\n    "age": 4\n  },\n  {"FirstName": "Bo"}\n]\n' \
    >"$engines/seed-tags"
printf '\022\000\357\273\277[\r\n"s": "\305\277",\r\n"a": 1\r\n]' >"$engines/seed-tags-mark"
printf '\201\000[{"a":"],\\"{"},[1,[2]],"\303\251",null]' >"$engines/seed-records"
printf '\242\000{"n":1}\r\n{"n":2}\n3\n' >"$engines/seed-lines"
# The tag "s" on a long line whose only match is the long s, which folds to it.
printf '\000\002[\n"aaaaaaaaaaaaaaaaaaaaaaaa": 1, "\305\277": 2,\n"s": 3\n]\n' >"$engines/seed-long-s"

cd "$build"
"$build/bin/fuzz_cut" -max_total_time="$share" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus"
"$build/bin/fuzz_records" -max_total_time="$share" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$records"
"$build/bin/fuzz_engines" -max_total_time="$share" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$engines"

# The quick look's seeds: the first byte picks the state carried in and the chunks.
skip="$build/fuzz-corpus-skip"
mkdir -p "$skip"
printf '\000"a\\"]", {"k": ["\\\\", "}"]}, 2]' >"$skip/seed-strings"
printf '\041[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]' \
    >"$skip/seed-deep"
"$build/bin/fuzz_skip" -max_total_time="$share" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$skip"

# The writer threads' seeds: the first byte picks records (high bit) or tags and the count, and
# records in a document (0x40), the second the piece refused by a link at its name; 0x1E bytes
# part the inputs cut side by side.
threads="$build/fuzz-corpus-threads"
mkdir -p "$threads"
printf '\000\003[\n{\n"a": 1\n},\n{\n"a": 2\n},\n{\n"a": 3\n},\n{\n"a": 4\n}\n]\n' >"$threads/seed-tags"
printf '\200\000{"g":1}\n{"g":2}\n{"g":1}\n{"g":3}\n' >"$threads/seed-lines"
printf '\250\002[{"g":1,"x":"aaaaaaaaaaaaaaaaaaaa"},{"g":2},{"g":1},[1,2,3],{"g":"z"}]' \
    >"$threads/seed-groups-limit"
printf '\000\001[\n{\n"a": 1\n}\n]\n\036[\n{\n"a": 2\n},\n{\n"a": 3\n}\n]\n\036\036{\n"a": 4\n}\n' \
    >"$threads/seed-inputs"
printf '\241\000[{"g":"b"},{"g":"b"}]\036[{"g":"x"},{"g":"b_x"}]\036[{"g":1}]\036[{"g":"b"}]' \
    >"$threads/seed-groups-inputs"
printf '\302\002[\n  {"a": 1},\n  {"b": [2, "]"]},\n  "x",\n  3,\n  {"c": {}}\n]' >"$threads/seed-document"
exec "$build/bin/fuzz_threads" -max_total_time="$share" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$threads"
