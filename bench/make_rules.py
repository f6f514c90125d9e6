#!/usr/bin/env python3
"""Write a rules file for `quorvane-cli check` over a repository of the generated portfolio,
and the same forbid and only rules as SQL for the sqlite3 shell (the baseline).

    make_rules.py REPOSITORY_DIR RULES_FILE SQL_FILE [--rules 1000] [--reach 20]

The systems are the first four letters of the programs' names; the rules are those a team
would write: no calls, job steps or table reads across systems, each system's programs call
their own programs and the shared utilities only, no transaction reaches another system's
tables. The output is the same for the same repository.
"""

import argparse
import os
import random
import re
import sqlite3
import sys

UTILITIES = ["DATEUTIL", "ERRHNDLR", "DBIOMOD", "STRUTIL", "MSGRTN", "ABNDRTN", "CHKDIGIT", "CURRCONV"]


def glob_sql(column, glob):
    return "%s glob '%s'" % (column, glob.replace("'", "''"))


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("rules")
    ap.add_argument("sql")
    ap.add_argument("--rules", dest="count", type=int, default=1000)
    ap.add_argument("--reach", type=int, default=20)
    args = ap.parse_args(argv[1:])

    db = sqlite3.connect(os.path.join(args.repo, "QuorvaneBaseDB.DB"))
    types = {s.strip(): c for c, s in db.execute("select Type_Code, Type_SName from Types_LDB")}
    rels = {s.strip(): c for c, s in db.execute("select distinct Relation_Code, Relation_SName from Relations_LDB")}
    names = [n for (n,) in db.execute("select distinct Source_Name from QuorvaneBaseDB where Source_Type = ?",
                                      (types["PROG"],))]
    systems = sorted({n[:4] for n in names if re.fullmatch(r"[A-Z]{4}[0-9]{4}", n)})
    rng = random.Random(7)

    rules, sql = [], []

    def other(s):
        while True:
            o = rng.choice(systems)
            if o != s:
                return o

    def cond(side, type_word, glob=None):
        c = "%s_Type = %d" % (side, types[type_word])
        return c + (" and " + glob_sql(side + "_Name", glob) if glob else "")

    select = "select Source_Type, Source_Name, Relation, Target_Type, Target_Name from QuorvaneBaseDB where "
    for i in range(args.count):
        s = systems[i % len(systems)]
        kind = i % 10
        if kind < 4:
            o = other(s)
            rules.append("forbid PROG:%s* CALL PROG:%s*" % (s, o))
            sql.append(select + "%s and Relation = %d and %s;" % (cond("Source", "PROG", s + "*"), rels["CALL"],
                                                                cond("Target", "PROG", o + "*")))
        elif kind < 6:
            rules.append("only PROG:%s* {SELE,UPDT} TABL:TB_%s_*" % (s, s))
            sql.append(select + "%s and Relation in (%d,%d) and not (%s);" % (
                cond("Source", "PROG", s + "*"), rels["SELE"], rels["UPDT"], cond("Target", "TABL", "TB_%s_*" % s)))
        elif kind < 8:
            o = other(s)
            rules.append("forbid JOB:%s* EXEC PROG:%s*" % (s, o))
            sql.append(select + "%s and Relation = %d and %s;" % (cond("Source", "JOB", s + "*"), rels["EXEC"],
                                                                cond("Target", "PROG", o + "*")))
        elif kind < 9:
            # Every other one forgets the utilities: each call of one is a violation.
            allowed = [s + "*"] + (UTILITIES if (i // 10) % 2 else [])
            rules.append("only PROG:%s* CALL PROG:{%s}" % (s, ",".join(allowed)) if len(allowed) > 1
                         else "only PROG:%s* CALL PROG:%s" % (s, allowed[0]))
            sql.append(select + "%s and Relation = %d and not (Target_Type = %d and (%s));" % (
                cond("Source", "PROG", s + "*"), rels["CALL"], types["PROG"],
                " or ".join(glob_sql("Target_Name", g) for g in allowed)))
        else:
            o = other(s)
            rules.append("forbid PROG:%s0[0-4]* {READ,WRIT} FILE:%s*" % (s, o))
            sql.append(select + "%s and Relation in (%d,%d) and %s;" % (
                cond("Source", "PROG", s + "0[0-4]*"), rels["READ"], rels["WRIT"], cond("Target", "FILE", o + "*")))
    for i in range(args.reach):
        s = systems[i % len(systems)]
        o = other(s)
        if i % 4 == 0:
            rules.append("forbid-reach JOB:%s* PROG:DBIOMOD via EXEC,CALL within 4" % s)
        elif i % 4 == 1:
            rules.append("forbid-reach PROG:%s* TABL:TB_%s_* via CALL,SELE,UPDT within 6" % (s, o))
        else:
            rules.append("forbid-reach {JOB,TRAN}:%s* TABL:TB_%s_*" % (s[:2], o))

    with open(args.rules, "w") as f:
        f.write("# %d rules over %d systems\n" % (len(rules), len(systems)))
        f.write("".join(r + "\n" for r in rules))
    with open(args.sql, "w") as f:
        f.write("".join(s + "\n" for s in sql))
    print("%d rules (%d reach) over %d systems" % (len(rules), args.reach, len(systems)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
