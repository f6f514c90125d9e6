#!/usr/bin/env python3
"""Generate a relation file of a legacy portfolio.

The portfolio is a set of batch and online systems: COBOL programs calling programs and
shared utilities, programs using copybooks, copybooks owning record structures that own
fields (with FILLER fields and group fields owning their parts), programs reading and
writing files and tables, jobs and transactions starting programs, the source file of every
program, copybook and job, comment files of some programs, and a few test records of the
modernised parts whose target is package.Class.method.

Every line is one relation in the import format: fields separated by ";", no quoting,
each field followed by ";", CR LF line ends. The output is the same for the same options.

    generate_relations.py --lines 1000000 --repeat-fraction 0.10 --seed 1 portfolio.csv

A share of the lines (--repeat-fraction) are exact copies of a recent earlier line, as in
exports that were concatenated or scanned twice; the import removes them in memory.
"""

import argparse
import random
import sys

HEADER = "Type;Base Entity;Rel;Type;Target Entity;Target Description;"

# Type words with their long names and view flags (analyst, developer, tester, layer 4).
TYPES = [
    ("PROG", "Program", (1, 1, 1, 0)),
    ("COPY", "Copybook", (0, 1, 0, 0)),
    ("STRU", "Data structure", (0, 1, 0, 0)),
    ("DATA", "Data item", (0, 1, 0, 0)),
    ("FILE", "File", (1, 1, 0, 0)),
    ("TABL", "Database table", (1, 1, 0, 0)),
    ("JOB", "Batch job", (1, 0, 1, 0)),
    ("TRAN", "Online transaction", (1, 0, 1, 0)),
    ("SRC", "Source file", (0, 1, 0, 0)),
    ("DOC", "Comment file", (1, 0, 1, 0)),
    ("TEST", "Test case", (0, 0, 1, 0)),
    ("FUNC", "Function", (0, 1, 1, 0)),
    ("CLAS", "Class", (0, 1, 1, 0)),
]

# Relation words with their long and reverse names.
RELATIONS = [
    ("CALL", "calls", "called by"),
    ("USES", "uses copybook", "used by"),
    ("OWNS", "owns", "owned by"),
    ("READ", "reads", "read by"),
    ("WRIT", "writes", "written by"),
    ("SELE", "selects from", "selected by"),
    ("UPDT", "updates", "updated by"),
    ("EXEC", "executes", "executed by"),
    ("STRT", "starts", "started by"),
    ("SRC", "has source file", "source file of"),
    ("ISAT", "is described in", "describes"),
    ("CHCK", "checks", "checked by"),
]

SYSTEMS = [
    ("ACCT", "Accounting", ["ACCOUNT", "LEDGER", "ENTRY", "BALANCE", "PERIOD"]),
    ("BILL", "Billing", ["INVOICE", "CHARGE", "TARIFF", "CYCLE", "DUNNING"]),
    ("CUST", "Customer", ["CUSTOMER", "ADDRESS", "CONTACT", "SEGMENT", "CONSENT"]),
    ("INVT", "Inventory", ["ITEM", "STOCK", "WAREHOUSE", "MOVEMENT", "SUPPLIER"]),
    ("PAYR", "Payroll", ["EMPLOYEE", "SALARY", "DEDUCTION", "TAX", "PAYSLIP"]),
    ("LOAN", "Loans", ["CONTRACT", "SCHEDULE", "INTEREST", "COLLATERAL", "ARREARS"]),
    ("CARD", "Cards", ["CARD", "AUTHORISATION", "LIMIT", "STATEMENT", "FRAUD"]),
    ("GLED", "General ledger", ["JOURNAL", "POSTING", "COSTCENTRE", "CLOSING", "ACCRUAL"]),
]

VERBS = ["Post", "Validate", "Extract", "Update", "Report", "Reconcile", "Load", "Archive",
         "Print", "Sort", "Merge", "Check", "Compute", "Maintain", "Convert", "Purge"]

UTILITIES = [
    ("DATEUTIL", "Date conversion"),
    ("ERRHNDLR", "Error handler"),
    ("DBIOMOD", "Database access module"),
    ("STRUTIL", "String routines"),
    ("MSGRTN", "Message routine"),
    ("ABNDRTN", "Abend routine"),
    ("CHKDIGIT", "Check digit routine"),
    ("CURRCONV", "Currency conversion"),
]

FILE_KINDS = [("MAST", "VSAM KSDS master"), ("HIST", "Sequential history"), ("TRAN", "Daily transactions"),
              ("XREF", "VSAM cross reference"), ("EXTR", "Extract GDG"), ("RPT1", "Print file"),
              ("CTRL", "Control file"), ("ERRS", "Error file"), ("SORT", "Sort work"),
              ("ARCH", "Archive GDG"), ("INTF", "Interface file"), ("RPT2", "Print file")]

FIELD_WORDS = ["NUMBER", "NAME", "CODE", "TYPE", "STATUS", "DATE", "TIME", "AMOUNT", "CURRENCY",
               "BRANCH", "REGION", "COUNTRY", "FLAG", "COUNT", "RATE", "LIMIT", "REFERENCE",
               "SEQUENCE", "USER-ID", "TERMINAL", "OPEN-DATE", "CLOSE-DATE", "LAST-UPDATE",
               "TOTAL", "BALANCE", "DESCRIPTION", "CATEGORY", "PRIORITY", "CHANNEL", "PERIOD",
               "YEAR", "MONTH", "DAY", "KEY", "VERSION", "SOURCE", "TARGET", "REASON", "TEXT",
               "INDICATOR", "PERCENT", "QUANTITY", "UNIT", "PRICE", "DISCOUNT", "TAX-CODE",
               "BATCH-ID", "RUN-DATE", "RETURN-CODE", "ERROR-CODE"]

GROUP_PARTS = {
    "ADDRESS": ["STREET", "HOUSE-NO", "ZIP", "CITY", "COUNTRY"],
    "PERIOD": ["FROM-DATE", "TO-DATE"],
    "AMOUNTS": ["GROSS", "NET", "TAX", "FEES"],
    "AUDIT": ["CREATED-BY", "CREATED-ON", "CHANGED-BY", "CHANGED-ON"],
    "KEY-AREA": ["KEY-PART1", "KEY-PART2", "KEY-PART3"],
    "TOTALS": ["READ-COUNT", "WRITE-COUNT", "ERROR-COUNT"],
}

STRUCT_KINDS = ["REC", "AREA", "TABLE", "HEADER", "TRAILER", "PARMS", "MSG", "KEY"]

JAVA_CLASSES = ["Service", "Validator", "Mapper", "Repository", "Calculator", "Gateway"]
JAVA_METHODS = ["post", "validate", "load", "save", "compute", "convert", "find", "close"]


def pic_clause(rng, word):
    """A plausible PICTURE clause for a field named by word."""
    tokens = set(word.split("-"))
    if tokens & {"DATE", "YEAR", "MONTH", "DAY", "ON"}:
        return rng.choice(["PIC 9(8)", "PIC X(10)", "PIC 9(6)", "PIC S9(7) COMP-3"])
    if tokens & {"AMOUNT", "BALANCE", "TOTAL", "PRICE", "GROSS", "NET", "TAX", "FEES", "DISCOUNT"}:
        return rng.choice(["PIC S9(11)V99 COMP-3", "PIC S9(13)V99 COMP-3", "PIC S9(9)V99"])
    if tokens & {"COUNT", "NUMBER", "SEQUENCE", "QUANTITY", "NO", "VERSION"}:
        return rng.choice(["PIC 9(9)", "PIC S9(4) COMP", "PIC S9(9) COMP", "PIC 9(5)"])
    if tokens & {"FLAG", "INDICATOR", "STATUS"}:
        return "PIC X"
    if tokens & {"RATE", "PERCENT"}:
        return "PIC S9(3)V9(4) COMP-3"
    if "CODE" in tokens:
        return "PIC X(%d)" % rng.choice([1, 2, 3, 4, 8])
    return "PIC X(%d)" % rng.choice([8, 10, 12, 20, 30, 35, 40, 60])


def system_codes(rng):
    """The portfolio's systems: the named ones first, then made-up codes."""
    used = set()
    for code, title, words in SYSTEMS:
        used.add(code)
        yield code, title, words
    all_words = [w for _, _, ws in SYSTEMS for w in ws]
    while True:
        code = "".join(rng.choice("ABCDEFGHIJKLMNOPRSTUVWXYZ") for _ in range(3)) + rng.choice("ABDEKLMRSTX")
        if code in used:
            continue
        used.add(code)
        yield code, "System " + code, rng.sample(all_words, 5)


class Portfolio:
    """Makes the relation lines of one system after another; names are unique by design,
    so two lines are equal only when a line is repeated on purpose."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.prefixes = set()
        self.names = set()
        self.systems = system_codes(random.Random(seed + 1))

    def prefix_for(self, name):
        parts = [p for p in name.split("-") if p]
        base = "".join(p[0] for p in parts[:3]) or "X"
        candidate, n = base, 1
        while candidate in self.prefixes:
            n += 1
            candidate = "%s%d" % (base, n)
        self.prefixes.add(candidate)
        return candidate

    def unique(self, name, joiner="-"):
        candidate, n = name, 1
        while candidate in self.names:
            n += 1
            candidate = "%s%s%d" % (name, joiner, n)
        self.names.add(candidate)
        return candidate

    def transaction_id(self, code):
        """Four characters, as online transaction ids are, unique in the portfolio."""
        for head in (code[:2], code[2:], code[0] + code[3], code[1:3]):
            for n in range(1, 100):
                candidate = "%s%02d" % (head, n)
                if candidate not in self.names:
                    self.names.add(candidate)
                    return candidate
        return self.unique("T" + code[:3])

    def lines(self, systems=None):
        """The header, then one system after another: endlessly, or `systems` of them."""
        yield HEADER
        yield "/*;Relations of the legacy portfolio as scanned from the production libraries;;;;"
        for n, (code, title, words) in enumerate(self.systems):
            if systems is not None and n >= systems:
                return
            yield from self.system(code, title, words, with_utilities=n == 0)

    def system(self, code, title, words, with_utilities):
        rng = self.rng
        out = []

        def rel(a, x, r, b, y, descr=""):
            out.append("%s;%s;%s;%s;%s;%s;" % (a, x, r, b, y, descr) if descr else "%s;%s;%s;%s;%s;" % (a, x, r, b, y))

        out.append("/*;System %s;%s;;;" % (code, title))
        if with_utilities:
            for name, what in UTILITIES:
                rel("PROG", name, "SRC", "SRC", name + ".cbl")
                rel("PROG", name, "ISAT", "DOC", name + ".txt")
                if name != "ABNDRTN":
                    rel("PROG", name, "CALL", "PROG", "ABNDRTN", "Abend routine")

        programs = ["%s%04d" % (code, 100 + 10 * i) for i in range(rng.randint(24, 40))]
        purposes = {p: "%s %s" % (rng.choice(VERBS), rng.choice(words).lower()) for p in programs}

        files = []
        for kind, what in rng.sample(FILE_KINDS, rng.randint(6, 10)):
            files.append((code + kind, what))
        tables = ["TB_%s_%s" % (code, w[:12]) for w in rng.sample(words, 3)]

        # Copybooks with their structures and fields.
        copybooks = []
        for i in range(rng.randint(14, 22)):
            kind = rng.choice(["WS", "LK", "FD", "MS", "DB"])
            copy = "%s%s%02d" % (code, kind, i + 1)
            copybooks.append(copy)
            rel("COPY", copy, "SRC", "SRC", copy + ".cpy")
            if rng.random() < 0.3:
                rel("COPY", copy, "ISAT", "DOC", copy + ".txt")
            for s in range(rng.randint(1, 3)):
                stru = self.unique("%s-%s-%s" % (code, rng.choice(words)[:10], STRUCT_KINDS[(i + s) % len(STRUCT_KINDS)]))
                rel("COPY", copy, "OWNS", "STRU", stru)
                self.fields(rel, stru)

        for prog in programs:
            rel("PROG", prog, "SRC", "SRC", prog + ".cbl")
            if rng.random() < 0.4:
                rel("PROG", prog, "ISAT", "DOC", prog + ".txt")
            for copy in rng.sample(copybooks, rng.randint(2, 6)):
                rel("PROG", prog, "USES", "COPY", copy)
            callees = [p for p in rng.sample(programs, rng.randint(0, 4)) if p != prog]
            for callee in callees:
                rel("PROG", prog, "CALL", "PROG", callee, purposes[callee])
            for name, what in rng.sample(UTILITIES, rng.randint(1, 4)):
                rel("PROG", prog, "CALL", "PROG", name, what)
            for f, what in rng.sample(files, rng.randint(1, 3)):
                rel("PROG", prog, "READ", "FILE", f, what)
            for f, what in rng.sample(files, rng.randint(0, 2)):
                rel("PROG", prog, "WRIT", "FILE", f, what)
            if rng.random() < 0.35:
                rel("PROG", prog, "SELE", "TABL", rng.choice(tables))
            if rng.random() < 0.15:
                rel("PROG", prog, "UPDT", "TABL", rng.choice(tables))

        batch = programs[: len(programs) * 2 // 3]
        for j in range(rng.randint(4, 8)):
            job = "%s%s%03d" % (code, rng.choice("DWMY"), 10 * (j + 1))
            rel("JOB", job, "SRC", "SRC", job + ".jcl")
            for step in rng.sample(batch, rng.randint(2, 6)):
                rel("JOB", job, "EXEC", "PROG", step, purposes[step])
        online = programs[len(programs) * 2 // 3:]
        for prog in online[: rng.randint(2, 6)]:
            rel("TRAN", self.transaction_id(code), "STRT", "PROG", prog, purposes[prog])

        package = code.lower()
        for t in range(rng.randint(2, 5)):
            target = "%s.%s%s.%s%s" % (package, rng.choice(words).capitalize(), rng.choice(JAVA_CLASSES),
                                       rng.choice(JAVA_METHODS), rng.choice(words).capitalize())
            rel("TEST", "TC_%s_%04d" % (code, t + 1), "CHCK", "FUNC", target)
        yield from out

    def fields(self, rel, stru):
        rng = self.rng
        pfx = self.prefix_for(stru)
        fillers = set()
        for word in rng.sample(FIELD_WORDS, rng.randint(5, 16)):
            if rng.random() < 0.12:
                size = rng.randint(1, 40)
                if size not in fillers:
                    fillers.add(size)
                    rel("STRU", stru, "OWNS", "DATA", "FILLER", "PIC X(%d)" % size)
            rel("STRU", stru, "OWNS", "DATA", "%s-%s" % (pfx, word), pic_clause(rng, word))
        for group in rng.sample(sorted(GROUP_PARTS), rng.randint(0, 2)):
            gname = "%s-%s" % (pfx, group)
            rel("STRU", stru, "OWNS", "DATA", gname)
            for part in GROUP_PARTS[group]:
                rel("DATA", gname, "OWNS", "DATA", "%s-%s" % (gname, part), pic_clause(rng, part))
            if rng.random() < 0.3:
                rel("DATA", gname, "OWNS", "DATA", "FILLER", "PIC X(%d)" % rng.randint(1, 20))


def generate(lines, repeat_fraction, seed, systems=None):
    """Yields exactly `lines` lines (or, with `systems`, those whole systems and the repeats
    among them); repeat_fraction of them repeat a recent line."""
    rng = random.Random(seed * 7919 + 17)
    source = Portfolio(seed).lines(systems)
    recent = []
    repeats_done = 0
    i = 0
    while lines is None or i < lines:
        i += 1
        # Spread the repeats evenly: after i lines, floor(i * fraction) are repeats.
        if recent and int(i * repeat_fraction) > repeats_done:
            repeats_done += 1
            yield rng.choice(recent)
            continue
        line = next(source, None)
        if line is None:
            return
        if not line.startswith(("/*", "Type;")):
            if len(recent) < 4096:
                recent.append(line)
            else:
                recent[rng.randrange(4096)] = line
        yield line


def write_lines(path, lines):
    out = sys.stdout.buffer if path == "-" else open(path, "wb")
    try:
        chunk = []
        for line in lines:
            chunk.append(line)
            if len(chunk) == 10000:
                out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))
                chunk = []
        if chunk:
            out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))
    finally:
        if out is not sys.stdout.buffer:
            out.close()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lines", type=int, default=1000000, help="number of lines (default 1000000)")
    parser.add_argument("--repeat-fraction", type=float, default=0.10,
                        help="share of lines that repeat an earlier line exactly (default 0.10)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the portfolio (default 1)")
    parser.add_argument("output", help="output file, - for standard output")
    args = parser.parse_args(argv)
    if args.lines < 0:
        parser.error("--lines must not be negative")
    if not 0.0 <= args.repeat_fraction < 1.0:
        parser.error("--repeat-fraction must be at least 0 and below 1")
    write_lines(args.output, generate(args.lines, args.repeat_fraction, args.seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
