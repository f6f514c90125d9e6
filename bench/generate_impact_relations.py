#!/usr/bin/env python3
"""Writes a deterministic relation file in the import format (one relation per line,
"TYPE;Base name;REL;TYPE;Target name;Description", CR LF line ends, no header).

The portfolio looks like a legacy system: programs call modules, modules call modules and
functions, functions call functions and use data items, structures own data items, modules
sit in source files. Popularity is skewed (a few very wide sources and very much used
targets), and module and function calls form cycles, as real call graphs do. The same
arguments always give the same bytes.

    generate_impact_relations.py --rows 1000000 --out relations.csv
"""

import argparse
import random
import sys


def skewed(rng, n, power):
    """An index in [0, n) where low indexes are much more likely (power > 1)."""
    return min(n - 1, int(n * rng.random() ** power))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rows", type=int, default=1_000_000)
    ap.add_argument("--seed", type=int, default=20261231)
    ap.add_argument("--out", default="-")
    args = ap.parse_args(argv)

    rows = max(args.rows, 10)
    rng = random.Random(args.seed)
    n_prog = max(2, rows // 400)
    n_modu = max(4, rows // 40)
    n_func = max(8, rows // 8)
    n_data = max(8, rows // 10)
    n_stru = max(2, rows // 100)
    n_src = max(2, n_modu // 4)

    def name(prefix, i):
        return "%s%07d" % (prefix, i)

    # (share of rows, source type, source prefix, source count, source skew,
    #  relation, target type, target prefix, target count, target skew)
    kinds = [
        (0.05, "PROG", "PGM_", n_prog, 2.0, "CALL", "MODU", "MOD_", n_modu, 2.5),
        (0.15, "MODU", "MOD_", n_modu, 1.5, "CALL", "MODU", "MOD_", n_modu, 3.0),
        (0.25, "MODU", "MOD_", n_modu, 1.5, "CALL", "FUNC", "FN_", n_func, 2.0),
        (0.20, "FUNC", "FN_", n_func, 1.5, "CALL", "FUNC", "FN_", n_func, 3.0),
        (0.20, "FUNC", "FN_", n_func, 1.5, "USES", "DATA", "FLD_", n_data, 2.5),
        (0.10, "STRU", "STR_", n_stru, 1.2, "OWNS", "DATA", "FLD_", n_data, 1.0),
        (0.05, "MODU", "MOD_", n_modu, 1.0, "ISIN", "SRC", "SRC_", n_src, 1.5),
    ]
    cumulative = []
    total = 0.0
    for k in kinds:
        total += k[0]
        cumulative.append(total)

    out = sys.stdout.buffer if args.out == "-" else open(args.out, "wb")
    seen = set()
    written = 0
    try:
        while written < rows:
            r = rng.random() * total
            kind = kinds[next(i for i, c in enumerate(cumulative) if r < c)]
            _, st, sp, sn, ss, rel, tt, tp, tn, ts = kind
            line = "%s;%s;%s;%s;%s;" % (st, name(sp, skewed(rng, sn, ss)), rel, tt, name(tp, skewed(rng, tn, ts)))
            if line in seen:
                continue
            seen.add(line)
            out.write(("%s%s %s\r\n" % (line, rel.lower(), written % 97)).encode("ascii"))
            written += 1
    finally:
        if out is not sys.stdout.buffer:
            out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
