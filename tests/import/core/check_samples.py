#!/usr/bin/env python3
"""Checks the shipped sample files and the benchmark generator.

- The committed samples are what make_samples.py makes now (no stale sample).
- Every line of the relation sample is a comment, the export header or a record in the
  import format; the label files have their headers and field counts.
- The generator gives exactly the lines asked for, the same for the same seed, with the
  asked share of repeated lines and all other records distinct.
"""

import collections
import os
import subprocess
import sys
import tempfile

SOURCE = os.environ.get("QUORVANE_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "..")
SAMPLES = os.path.join(SOURCE, "resources", "samples")
GENERATOR = os.path.join(SOURCE, "bench", "generate_relations.py")
HEADER = "Type;Base Entity;Rel;Type;Target Entity;Target Description;"

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def read_lines(path):
    data = open(path, "rb").read()
    check(data.endswith(b"\r\n"), "%s: last line without CR LF" % path)
    check(b"\n" not in data.replace(b"\r\n", b""), "%s: a line end other than CR LF" % path)
    check(not data.startswith(b"\xef\xbb\xbf"), "%s: byte-order mark" % path)
    text = data.decode("ascii")
    return text.split("\r\n")[:-1]


def is_word(s):
    return 1 <= len(s) <= 4 and s.isupper() and s.isalpha()


def check_relation_line(where, line):
    check(not any(c in line for c in "\"',"), "%s: quote, apostrophe or comma: %s" % (where, line))
    fields = line.split(";")
    check(len(fields) >= 5, "%s: fewer than five fields: %s" % (where, line))
    if fields[0].strip() == "/*" or line == HEADER:
        return "other"
    check(line.endswith(";"), "%s: record not ended by ';': %s" % (where, line))
    check(is_word(fields[0]) and is_word(fields[2]) and is_word(fields[3]),
          "%s: type or relation word: %s" % (where, line))
    for f in fields[1:2] + fields[4:6]:
        check(f == f.strip() and len(f) <= 60, "%s: field blank-padded or longer than 60: %s" % (where, line))
    check(fields[1] != "" and fields[4] != "", "%s: empty name: %s" % (where, line))
    return "record"


def check_samples():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(SAMPLES, "make_samples.py"), tmp], check=True,
                       stdout=subprocess.DEVNULL)
        for name in ("portfolio.csv", "labels_types.csv", "labels_relations.csv"):
            fresh = open(os.path.join(tmp, name), "rb").read()
            shipped = open(os.path.join(SAMPLES, name), "rb").read()
            check(fresh == shipped, "%s differs from the output of make_samples.py" % name)

    lines = read_lines(os.path.join(SAMPLES, "portfolio.csv"))
    check(lines[0] == HEADER, "portfolio.csv: first line is not the export header")
    kinds = collections.Counter(check_relation_line("portfolio.csv:%d" % (i + 1), l) for i, l in enumerate(lines))
    check(2000 <= len(lines) <= 6000, "portfolio.csv: %d lines" % len(lines))
    check(kinds["other"] >= 3, "portfolio.csv: comment lines missing")
    records = [l.split(";") for l in lines if not l.startswith(("/*", "Type;"))]
    words = collections.Counter((f[0], f[2], f[3]) for f in records)
    for needed in [("PROG", "CALL", "PROG"), ("PROG", "USES", "COPY"), ("COPY", "OWNS", "STRU"),
                   ("STRU", "OWNS", "DATA"), ("PROG", "READ", "FILE"), ("PROG", "WRIT", "FILE"),
                   ("PROG", "SRC", "SRC"), ("PROG", "ISAT", "DOC")]:
        check(words[needed] > 0, "portfolio.csv: no %s relation" % ";".join(needed))
    check(any(f[4] == "FILLER" for f in records), "portfolio.csv: no FILLER field")
    tests = [f for f in records if f[0] == "TEST"]
    check(tests and all(f[4].count(".") == 2 for f in tests), "portfolio.csv: TEST targets not pkg.Class.method")

    types = read_lines(os.path.join(SAMPLES, "labels_types.csv"))
    check(types[0] == "type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;", "labels_types.csv header")
    type_words = set()
    for t in types[1:]:
        f = t.split(";")
        check(len(f) == 7 and f[6] == "" and all(v in ("00", "01") for v in f[2:6]) and len(f[1]) <= 35,
              "labels_types.csv: %s" % t)
        type_words.add(f[0])
    rels = read_lines(os.path.join(SAMPLES, "labels_relations.csv"))
    check(rels[0] == "rel_short;rel_long;rev_rel_long;", "labels_relations.csv header")
    rel_words = set()
    for r in rels[1:]:
        f = r.split(";")
        check(len(f) == 4 and f[3] == "" and f[1] and f[2], "labels_relations.csv: %s" % r)
        rel_words.add(f[0])
    check({f[0] for f in records} | {f[3] for f in records} <= type_words, "a type word without a label")
    check({f[2] for f in records} <= rel_words, "a relation word without a label")
    check({"SRC", "DATA", "STRU"} <= type_words and {"OWNS", "ISAT"} <= rel_words, "reserved words missing")


def generated(lines, fraction, seed):
    out = subprocess.run([sys.executable, GENERATOR, "--lines", str(lines), "--repeat-fraction", str(fraction),
                          "--seed", str(seed), "-"], check=True, stdout=subprocess.PIPE).stdout
    return out.decode("ascii").split("\r\n")[:-1]


def check_generator():
    for lines, fraction in [(5000, 0.10), (3000, 0.0), (20000, 0.25)]:
        a = generated(lines, fraction, 3)
        check(len(a) == lines, "generator: %d lines asked, %d made" % (lines, len(a)))
        check(a == generated(lines, fraction, 3), "generator: not deterministic")
        records = [l for l in a if not l.startswith(("/*", "Type;"))]
        repeats = sum(n - 1 for n in collections.Counter(records).values())
        check(repeats == int(lines * fraction), "generator: %d repeats for %d x %s" % (repeats, lines, fraction))
        for i, l in enumerate(a[:3000]):
            check_relation_line("generated:%d" % (i + 1), l)
    check(generated(2000, 0.1, 3) != generated(2000, 0.1, 4), "generator: the seed changes nothing")


check_samples()
check_generator()
for f in failures[:20]:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
