#!/usr/bin/env python3
"""Make the sample files for users: a relation file of a small legacy portfolio and the
label files (CSV form) that give its type and relation words readable names.

    python3 make_samples.py [output directory]

The files come out the same on every run; the portfolio model is the one of the import
benchmark (bench/generate_relations.py).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, "bench"))

import generate_relations as portfolio  # noqa: E402

SEED = 1984
SYSTEMS = 3
REPEAT_FRACTION = 0.01


def write(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def main(argv):
    out = argv[1] if len(argv) > 1 else HERE
    relations = list(portfolio.generate(None, REPEAT_FRACTION, SEED, systems=SYSTEMS))
    write(os.path.join(out, "portfolio.csv"), relations)

    # Labels: each layer flag is written as "0" followed by its value.
    types = ["type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;"]
    for short, long_name, layers in portfolio.TYPES:
        types.append("%s;%s;%s;%s;%s;%s;" % ((short, long_name) + tuple("0%d" % v for v in layers)))
    write(os.path.join(out, "labels_types.csv"), types)

    rels = ["rel_short;rel_long;rev_rel_long;"]
    for short, long_name, reverse in portfolio.RELATIONS:
        rels.append("%s;%s;%s;" % (short, long_name, reverse))
    write(os.path.join(out, "labels_relations.csv"), rels)

    used_types = {f for line in relations[1:] if not line.startswith("/*")
                  for f in line.split(";")[0:4:3]}
    used_rels = {line.split(";")[2] for line in relations[1:] if not line.startswith("/*")}
    missing = (used_types - {t[0] for t in portfolio.TYPES}) | (used_rels - {r[0] for r in portfolio.RELATIONS})
    if missing:
        sys.exit("words without a label: " + ", ".join(sorted(missing)))
    print("%d relation lines, %d type labels, %d relation labels" % (len(relations), len(types) - 1, len(rels) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
