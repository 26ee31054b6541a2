#!/usr/bin/env python3
"""Writes a pretty-printed JSON array of person records, seven lines per record.

    gen_people.py RECORDS OUTPUT [--crlf] [--bom]
    gen_people.py RECORDS FOLDER --files       one file of one record each, RECORDS files
    gen_people.py RECORDS FOLDER --files --folders N
                                               the same files spread over N subfolders
    gen_people.py BYTES OUTPUT --long-line     one record on one line, its city BYTES long
    gen_people.py RECORDS OUTPUT --minified    the same records as one line, no blanks
    gen_people.py RECORDS OUTPUT --jsonl       JSON Lines: one minified record a line

Every record is '  {', firstName, lastName, isAlive, age, city and '  },' (the last without
its comma), so the file has 7 * RECORDS + 2 lines and a tag line every seven lines. The values
vary but depend only on the record number, so a given size always gives the same bytes.
"""
import argparse
import os
import sys

FIRST = ["Alexandra", "Benedikt", "Cordelia", "Dmitri", "Evangeline", "Florentin", "Guinevere",
         "Hieronymus", "Isadora", "Jeremias", "Katharina", "Leopoldine", "Maximilian", "Nathaniel",
         "Ottoline", "Peregrine", "Quintessa", "Rosalind", "Sebastian", "Theodora"]
LAST = ["Abernathy-Cole", "Blackwood", "Castellanos", "Delacroix", "Everhart", "Fitzgerald",
        "Galbraith", "Hollingsworth", "Ingersoll", "Jablonski", "Kowalczyk", "Lindqvist",
        "Montgomery", "Nakamura-Bell", "Oyelaran", "Pemberton"]
CITIES = ["Aberystwyth", "Bratislava", "Copenhagen", "Dubrovnik", "Edinburgh", "Florianopolis",
          "Gothenburg", "Heidelberg", "Ljubljana", "Montevideo", "Nottingham", "Ouagadougou",
          "Philadelphia", "Reykjavik"]
BATCH = 20000


def record(i, eol, last):
    return (f"  {{{eol}"
            f'    "firstName": "{FIRST[i % len(FIRST)]}-{i:08d}",{eol}'
            f'    "lastName": "{LAST[(i * 7) % len(LAST)]} {LAST[(i * 5 + 3) % len(LAST)]}",{eol}'
            f'    "isAlive": {"true" if i % 3 else "false"},{eol}'
            f'    "age": {18 + (i * 37) % 80},{eol}'
            f'    "city": "{CITIES[(i * 11) % len(CITIES)]}"{eol}'
            f"  }}{'' if last else ','}{eol}")


def compact(i):
    return (f'{{"firstName":"{FIRST[i % len(FIRST)]}-{i:08d}",'
            f'"lastName":"{LAST[(i * 7) % len(LAST)]} {LAST[(i * 5 + 3) % len(LAST)]}",'
            f'"isAlive":{"true" if i % 3 else "false"},"age":{18 + (i * 37) % 80},'
            f'"city":"{CITIES[(i * 11) % len(CITIES)]}"}}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("records", type=int)
    parser.add_argument("output")
    parser.add_argument("--crlf", action="store_true", help="end lines with CR LF, not LF")
    parser.add_argument("--bom", action="store_true", help="start with the UTF-8 byte-order mark")
    parser.add_argument("--files", action="store_true", help="many one-record files in a folder")
    parser.add_argument("--folders", type=int, default=0,
                        help="with --files: spread them over this many subfolders")
    parser.add_argument("--long-line", action="store_true", help="one record on a single line")
    parser.add_argument("--minified", action="store_true", help="the array on one line")
    parser.add_argument("--jsonl", action="store_true", help="JSON Lines, a record a line")
    args = parser.parse_args()
    if args.records < 0:
        sys.exit("RECORDS must be 0 or more")
    eol = "\r\n" if args.crlf else "\n"
    if args.files:
        write_files(args.records, args.output, eol, args.folders)
    elif args.minified or args.jsonl:
        write_compact(args.records, args.output, eol, args.jsonl)
    elif args.long_line:
        write_long_line(args.records, args.output)
    else:
        write_array(args.records, args.output, eol, args.bom)


def write_files(count, folder, eol, folders):
    # Names are numbered across the subfolders, so their pieces can share one output folder.
    os.makedirs(folder, exist_ok=True)
    per_folder = -(-count // folders) if folders > 0 else max(count, 1)
    for i in range(count):
        where = folder if folders <= 0 else os.path.join(folder, f"dir{i // per_folder:03d}")
        if i % per_folder == 0:
            os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, f"person{i:06d}.json"), "w", encoding="utf-8",
                  newline="") as out:
            out.write("[" + eol + record(i, eol, True) + "]" + eol)


def write_long_line(size, output):
    chunk = "abcdefghij" * 100000
    with open(output, "w", encoding="utf-8", newline="") as out:
        out.write('[{"firstName": "Alexandra", "city": "')
        for _ in range(size // len(chunk)):
            out.write(chunk)
        out.write(chunk[: size % len(chunk)] + '"}]')


def write_compact(records, output, eol, lines):
    with open(output, "w", encoding="utf-8", newline="") as out:
        if not lines:
            out.write("[")
        for start in range(0, records, BATCH):
            stop = min(start + BATCH, records)
            if lines:
                out.write("".join(compact(i) + eol for i in range(start, stop)))
            else:
                out.write(("," if start else "") + ",".join(compact(i) for i in range(start, stop)))
        if not lines:
            out.write("]" + eol)


def write_array(records, output, eol, bom):
    with open(output, "w", encoding="utf-8", newline="") as out:
        if bom:
            out.write("\ufeff")
        out.write("[" + eol)
        for start in range(0, records, BATCH):
            stop = min(start + BATCH, records)
            out.write("".join(record(i, eol, i == records - 1) for i in range(start, stop)))
        out.write("]" + eol)


if __name__ == "__main__":
    main()
