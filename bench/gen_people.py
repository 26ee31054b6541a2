#!/usr/bin/env python3
"""Writes a pretty-printed JSON array of person records, seven lines per record.

    gen_people.py RECORDS OUTPUT [--crlf]

Every record is '  {', firstName, lastName, isAlive, age, city and '  },' (the last without
its comma), so the file has 7 * RECORDS + 2 lines and a tag line every seven lines. The values
vary but depend only on the record number, so a given size always gives the same bytes.
"""
import argparse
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("records", type=int)
    parser.add_argument("output")
    parser.add_argument("--crlf", action="store_true", help="end lines with CR LF, not LF")
    args = parser.parse_args()
    if args.records < 0:
        sys.exit("RECORDS must be 0 or more")
    eol = "\r\n" if args.crlf else "\n"
    with open(args.output, "w", encoding="utf-8", newline="") as out:
        out.write("[" + eol)
        for start in range(0, args.records, BATCH):
            stop = min(start + BATCH, args.records)
            out.write("".join(record(i, eol, i == args.records - 1) for i in range(start, stop)))
        out.write("]" + eol)


if __name__ == "__main__":
    main()
