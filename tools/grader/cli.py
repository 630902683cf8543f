"""evalueaza: grade a whole contest with the kit's own programs.

  evalueaza references CONTEST
      For every test CONTEST/<problem>/<d>/ (or CONTEST/<d>/ for the averages
      problem alone), run the kit's solver on its input and keep its answer as
      <d>.OK beside it.

  evalueaza grade CONTEST CONTESTANTS [--results DIR] [--time S] [--memory MB]
                  [--output MB] [--processes N] [-j N] [--verdicts] [--csv FILE]
                  [--no-sandbox]
      Compile what the contestants handed in as sources, run every contestant
      on every test in a sandbox, grade each answer with the problem's checker
      and print the table of points. DIR (default rezultate) gets each
      contestant's score files and compiler messages, the CSV and the
      standings page index.html, made afresh by each grading.

  evalueaza export --format cms|kattis CONTEST OUT [--time S] [--memory MB]
                   [--output MB]
      Each problem of CONTEST as a CMS task or a Kattis problem package in
      OUT/<problem>/, with the kit's checker behind that judge's calling
      convention and these limits as the judge's limits (tools/grader/export.py).
"""

import argparse
import os
import shutil
import sys

from . import export, grading, layout, page, report
from .sandbox import Limits, Sandbox, SandboxUnavailable

KIT_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin")


def warn(message):
    print("evalueaza: " + message, file=sys.stderr, flush=True)


def grade(args, kit_bin):
    contest = layout.contest(args.tests, warn)
    layout.check_references(contest, args.tests)
    contestants = layout.contestants(args.contestants, contest, warn)
    limits = Limits(time=args.time, memory=args.memory, output=args.output, processes=args.processes)
    init = grading.kit_program(kit_bin, "sandbox_init")
    for problem in contest.problems:
        grading.kit_program(kit_bin, problem.checker)
    if args.no_sandbox:
        warn("--no-sandbox: contestants' code runs unconfined, with only its limits")
    sandbox = Sandbox(init, confined=not args.no_sandbox)

    for c in contestants:  # each grading starts every contestant's results afresh
        shutil.rmtree(os.path.join(args.results, c.name), ignore_errors=True)
    progress = report.Progress(contest, contestants)
    results = grading.grade_all(sandbox, kit_bin, contest, contestants, limits, args.jobs, args.results,
                                progress)
    progress.finish()
    rows = report.ranked(contest, contestants, results)
    report.write_score_files(args.results, contest, rows)
    report.print_table(contest, rows, args.verdicts)
    report.write_csv(args.csv or os.path.join(args.results, "rezultate.csv"), contest, rows)
    page.write(os.path.join(args.results, "index.html"), contest, rows)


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
    e = sub.add_parser("export", help="each problem as a task of CMS or a Kattis problem package")
    e.add_argument("--format", required=True, choices=export.FORMATS)
    e.add_argument("tests")
    e.add_argument("out")
    e.add_argument("--time", type=positive(float), default=1.0, help="CPU seconds per run (default 1)")
    e.add_argument("--memory", type=positive(int), default=256, help="megabytes of memory per run (default 256)")
    e.add_argument("--output", type=positive(int), default=64, help="megabytes of output per run (default 64)")
    args = parser.parse_args()
    kit_bin = os.path.abspath(os.environ.get("KIT_BIN", KIT_BIN))
    try:
        if args.job == "references":
            for problem in layout.contest(args.tests, warn).problems:
                grading.make_references(kit_bin, problem, print)
        elif args.job == "export":
            limits = Limits(time=args.time, memory=args.memory, output=args.output, processes=1)
            export.export(kit_bin, layout.contest(args.tests, warn), args.format, args.out, limits, warn, print)
        else:
            grade(args, kit_bin)
    except (layout.LayoutError, grading.GradingError, SandboxUnavailable, export.ExportError) as error:
        warn(str(error))
        sys.exit(1)
