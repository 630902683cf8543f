"""evalueaza: grade a whole averages contest with the kit's own programs.

  evalueaza references TESTS
      For every test folder TESTS/<d>/ (d a digit) holding medii.in, run medii
      there and keep its answer as TESTS/<d>/<d>.OK.

  evalueaza grade TESTS CONTESTANTS [--results DIR] [--time S] [--memory MB]
                  [--output MB] [--processes N] [-j N] [--verdicts] [--csv FILE]
                  [--no-sandbox]
      Run every contestant (each executable file in CONTESTANTS, named after
      the contestant) on every test in a sandbox, grade each answer with
      verificator and print the table of points. Each contestant's
      PUNCTAJ.TXT is kept in DIR/<name>/PUNCTAJ.TXT, made afresh by each
      grading.
"""

import argparse
import os
import shutil
import sys

from . import grading, layout, report
from .sandbox import Limits, Sandbox, SandboxUnavailable

KIT_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin")


def warn(message):
    print("evalueaza: " + message, file=sys.stderr, flush=True)


def grade(args, kit_bin):
    problem = layout.averages_problem(args.tests, warn)
    layout.check_references(problem, args.tests)
    contestants = layout.contestants(args.contestants, warn)
    limits = Limits(time=args.time, memory=args.memory, output=args.output, processes=args.processes)
    init = grading.kit_program(kit_bin, "sandbox_init")
    if args.no_sandbox:
        warn("--no-sandbox: contestants' code runs unconfined, with only its limits")
    sandbox = Sandbox(init, confined=not args.no_sandbox)

    progress = report.Progress(contestants, problem.tests)
    results = grading.grade_all(sandbox, kit_bin, problem, contestants, limits, args.jobs, progress)
    progress.finish()
    rows = report.ranked(contestants, problem.tests, results)
    for c in contestants:
        shutil.rmtree(os.path.join(args.results, c.name), ignore_errors=True)
    report.write_score_files(args.results, rows, problem.tests)
    report.print_table(rows, problem.tests, args.verdicts)
    report.write_csv(args.csv or os.path.join(args.results, "rezultate.csv"), rows, problem.tests)


def positive(kind):
    def parse(text):
        value = kind(text)
        if value <= 0:
            raise argparse.ArgumentTypeError(f"{text} is not above 0")
        return value
    return parse


def main():
    parser = argparse.ArgumentParser(prog="evalueaza", description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="job", required=True)
    refs = sub.add_parser("references", help="make each test's reference answer with medii")
    refs.add_argument("tests")
    g = sub.add_parser("grade", help="grade every contestant on every test")
    g.add_argument("tests")
    g.add_argument("contestants")
    g.add_argument("--results", default="rezultate", help="where each PUNCTAJ.TXT and the CSV go")
    g.add_argument("--time", type=positive(float), default=1.0,
                   help="CPU seconds per run (default 1; the wall clock allows 3 times as much)")
    g.add_argument("--memory", type=int, default=256,
                   help="megabytes of memory per run, all its processes together (default 256; 0: no limit)")
    g.add_argument("--output", type=positive(int), default=64,
                   help="megabytes a run may write to a file (default 64)")
    g.add_argument("--processes", type=positive(int), default=1,
                   help="processes a run may have at once, the program included (default 1)")
    g.add_argument("-j", "--jobs", type=positive(int), default=os.cpu_count() or 1,
                   help="runs at once (default: the number of processors)")
    g.add_argument("--verdicts", action="store_true", help="show each test's verdict under its row")
    g.add_argument("--csv", help="the CSV table (default RESULTS/rezultate.csv)")
    g.add_argument("--no-sandbox", action="store_true",
                   help="run contestants' code without bubblewrap (only limited and measured)")
    args = parser.parse_args()
    kit_bin = os.path.abspath(os.environ.get("KIT_BIN", KIT_BIN))
    try:
        if args.job == "references":
            problem = layout.averages_problem(args.tests, warn)
            grading.make_references(kit_bin, problem, print)
        else:
            grade(args, kit_bin)
    except (layout.LayoutError, grading.GradingError, SandboxUnavailable) as error:
        warn(str(error))
        sys.exit(1)
