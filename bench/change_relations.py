#!/usr/bin/env python3
"""Copy a relation file with a share of its lines changed: of every changed line, one in three
gets another description, one in three another target name, one in three is left out.

    change_relations.py --fraction 0.01 --seed 1 IN OUT
"""
import argparse
import random

p = argparse.ArgumentParser()
p.add_argument("--fraction", type=float, default=0.01)
p.add_argument("--seed", type=int, default=1)
p.add_argument("input")
p.add_argument("output")
a = p.parse_args()
rng = random.Random(a.seed)
with open(a.input, "rb") as src, open(a.output, "wb") as out:
    for n, line in enumerate(src):
        if n == 0 or rng.random() >= a.fraction:
            out.write(line)
            continue
        fields = line.rstrip(b"\r\n").split(b";")
        kind = rng.randrange(3)
        if kind == 2 or len(fields) < 5:
            continue
        if kind == 0:
            while len(fields) < 6:
                fields.append(b"")
            fields[5] = b"changed %d" % n
        else:
            fields[4] = fields[4] + b"_v2"
        out.write(b";".join(fields) + b"\r\n")
