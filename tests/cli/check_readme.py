#!/usr/bin/env python3
"""Runs the example sessions of README.md and compares what they print with what it shows.

Every ```sh block whose lines begin with "$ " is part of one session, run in order: each
command in bash, its standard output and error together, as a terminal shows them. The session
runs in a scratch directory: its "build" holds links to the built program and the samples,
/tmp/demo is a folder of the scratch directory, and TMPDIR, HOME and the configuration home
point there too. Compared loosely: the README's /home/me/quorvane/build (the reader's build
directory) and the fresh name of the derived-relations file in the temporary directory.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = os.environ["QUORVANE_BUILD_DIR"]
SOURCE = os.environ["QUORVANE_SOURCE_DIR"]
README_BUILD = "/home/me/quorvane/build"
README_REPOSITORY = "/tmp/demo"
TEMP_NAME = re.compile(r"~[0-9a-f]{8}(?:-[0-9]+)?\.txt")


def sessions(text):
    """The (command, expected lines) of every session block, in order."""
    steps = []
    for block in re.findall(r"^```sh\n(.*?)^```", text, re.S | re.M):
        lines = block.splitlines()
        if not lines or not lines[0].startswith("$ "):
            continue
        for line in lines:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            else:
                steps[-1][1].append(line)
    return steps


def pattern_of(expected_line, build):
    """A line of the README as a pattern of the line printed."""
    parts = []
    for piece in re.split(r"(%s|%s)" % (TEMP_NAME.pattern, re.escape(README_BUILD)), expected_line):
        if piece == README_BUILD:
            parts.append(re.escape(build))
        elif TEMP_NAME.fullmatch(piece):
            parts.append(TEMP_NAME.pattern)
        else:
            parts.append(re.escape(piece))
    return re.compile("".join(parts) + r"\s*")


def main():
    steps = sessions(open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read())
    if not any(command.startswith("./quorvane-cli import") for command, _ in steps):
        print("FAIL: README.md has no example session with an import")
        return 1
    failures = []
    scratch = tempfile.mkdtemp(prefix="readme-session-")
    try:
        home = os.path.join(scratch, "home")
        tmp = os.path.join(scratch, "tmp")
        build = os.path.join(scratch, "quorvane", "build")
        for d in (home, tmp, build):
            os.makedirs(d)
        os.symlink(os.path.join(BUILD, "quorvane-cli"), os.path.join(build, "quorvane-cli"))
        os.symlink(os.path.join(BUILD, "samples"), os.path.join(build, "samples"))
        demo = os.path.join(scratch, "demo")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), TMPDIR=tmp)
        cwd = os.path.dirname(build)
        for command, expected in steps:
            if command == "cd build":
                cwd = build
                continue
            run = subprocess.run(["bash", "-c", command.replace(README_REPOSITORY, demo)], cwd=cwd, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            printed = run.stdout.decode("utf-8", "replace").replace(demo, README_REPOSITORY).splitlines()
            wanted = expected
            same = len(printed) == len(wanted) and all(
                pattern_of(w, build).fullmatch(p) for w, p in zip(wanted, printed))
            if not same:
                failures.append("$ %s\nREADME.md shows:\n  %s\nthe program printed:\n  %s" % (
                    command, "\n  ".join(wanted) or "(nothing)", "\n  ".join(printed) or "(nothing)"))
            # One derived file per import: the same name wherever it is shown.
            derived = None
            for line in printed:
                for name in TEMP_NAME.findall(line):
                    if derived not in (None, name):
                        failures.append("two derived file names in one import: %s and %s" % (derived, name))
                    derived = name
            if run.returncode != 0 and not command.endswith("| head -4"):
                failures.append("$ %s\nexit status %d" % (command, run.returncode))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f + "\n")
    if not failures:
        print("%d commands of README.md print what it shows" % len(steps))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
