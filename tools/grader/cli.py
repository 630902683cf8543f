"""evalueaza: grade a whole contest with the kit's own programs.

  evalueaza references CONTEST
      For every test CONTEST/<problem>/<d>/ (or CONTEST/<d>/ for the averages
      problem alone), run the kit's solver on its input and keep its answer as
      <d>.OK beside it.

  evalueaza grade CONTEST CONTESTANTS [--results DIR] [--time S] [--memory MB]
                  [--output MB] [--processes N] [-j N] [--verdicts] [--csv FILE]
                  [--no-sandbox] [--checker-time S] [--pass-fail shares|verdict]
                  [--profile] [--again [NAME ...]]
      Build what the contestants handed in as sources (C, C++, Python 3,
      Java), run every contestant on every test in a sandbox, grade each
      answer with the problem's checker and print the table of points. DIR
      (default rezultate) keeps every result in its store (DIR/.evalueaza/),
      and gets each contestant's score files and compiler messages, the CSV
      and the standings page index.html when a grading completes. What the
      store holds is not done again while what decides it is unchanged;
      --again does it again. Exit status: 0; 1 for a mistake to fix; 3 where
      tests are not graded by a fault of the grader's own; 4 where problems
      were left out.

  evalueaza show [--results DIR] NAME [PROBLEM] TEST
      The test's input, what the contestant's program answered, the reference,
      the verdict and the measurements, as the last complete grading left them.

  evalueaza verify PACKAGE [--time S] [--memory MB] [-j N] [--no-sandbox]
      A Kattis package's own submissions (submissions/accepted/,
      wrong_answer/, time_limit_exceeded/, run_time_error/) graded as
      contestants, each against the verdict its folder names: status 0 only
      when every one gets it.

  evalueaza export --format cms|kattis CONTEST OUT [--time S] [--memory MB]
                   [--output MB]
      Each problem of CONTEST as a CMS task or a Kattis problem package in
      OUT/<problem>/, with the kit's checker behind that judge's calling
      convention and these limits as the judge's limits (tools/grader/export.py).
"""

import argparse
import gc
import glob
import os
import shutil
import signal
import sqlite3
import stat
import sys
import tempfile
import time

from . import export, grading, languages, layout, page, report, show, steps, verify
from .kinds import kit
from .sandbox import Limits, Sandbox, SandboxUnavailable, stop_servers
from .slots import STOP_SIGNALS, Slots, WorkerDied
from .standings import Standings
from .store import Store, StoreError, digest
from .verdicts import GradingError

KIT_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin")
# The exit status of a grading that left tests not graded (a fault of the grader's),
# and of one that left problems out (they cannot be graded as they stand).
NOT_GRADED_STATUS, LEFT_OUT_STATUS = 3, 4


def warn(message):
    print("evalueaza: " + message, file=sys.stderr, flush=True)


class _Stopping:
    """The first signal that stops the grading, noted for the main loop, which
    a descriptor made readable wakes."""

    def __init__(self):
        self.signum = None
        self.read, write = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        os.set_blocking(self.read, False)
        signal.set_wakeup_fd(write, warn_on_full_buffer=False)
        for signum in STOP_SIGNALS:
            signal.signal(signum, self._note)

    def _note(self, signum, frame):
        if self.signum is None:
            self.signum = signum

    def __call__(self):
        return self.signum is not None


def _scratch(results):
    """The grading's one temporary folder, named after its results folder, so
    that the next grading into it removes what a killed one left behind."""
    tag = "evalueaza-" + digest(os.path.realpath(results))[:12] + "-"
    for left in glob.glob(os.path.join(tempfile.gettempdir(), tag + "*")):
        info = os.lstat(left)
        if stat.S_ISDIR(info.st_mode) and info.st_uid == os.geteuid():
            shutil.rmtree(left, ignore_errors=True)
    folder = tempfile.mkdtemp(prefix=tag)
    os.chmod(folder, 0o711)  # the slots' users reach their own folders in it, and see nothing else
    return folder


def _show_command(args):
    results = "" if os.path.abspath(args.results) == os.path.abspath("rezultate") else f" --results {args.results}"
    return f"tools/evalueaza show{results} NUME PROBLEMA TEST"


def _own_files(args, contest, grade_state, contestant, problem, points):
    """A contestant's files of a problem in the results: its score file (its
    tests' points in test order) and the compiler's messages. {path: bytes}"""
    files = {os.path.join(args.results, report.score_file_path(contest, contestant.name, problem)):
             report.score_file(points)}
    messages = grade_state.compiler_messages(contestant, problem)
    if messages is not None:
        files[os.path.join(args.results, contestant.name, f"{problem.name}.{steps.COMPILER_MESSAGES}")] = messages
    return files


def _write_reports(args, contest, contestants, rows, grade_state, store, ahead, standings):
    files = {}
    for c in contestants:
        for p in contest.problems:
            files.update(_own_files(args, contest, grade_state, c, p,
                                    [grade_state.results[(c.name, p.name, d)].points for d in p.tests]))
    files[args.csv or os.path.join(args.results, "rezultate.csv")] = report.csv_table(contest, rows,
                                                                                      standings.csv_lines())
    files[os.path.join(args.results, "index.html")] = page.render(contest, rows, standings.show_command,
                                                                  standings.files, standings.page_parts()).encode()
    existed = {c.name for c in contestants if os.path.isdir(os.path.join(args.results, c.name))}
    written = ahead.finish()
    report.write_atomically(files, written, ahead.whole(files))
    # What an earlier grading wrote there and this one did not: gone with what it
    # showed. A folder this grading made holds nothing else.
    names = {c.name for c in contestants}
    for c in contestants:
        if c.name not in existed:
            continue
        own = os.path.join(args.results, c.name)
        for folder, _, entries in os.walk(own):
            for entry in entries:
                path = os.path.relpath(os.path.join(folder, entry), args.results)
                if (entry == "PUNCTAJ.TXT" or entry.endswith("." + steps.COMPILER_MESSAGES)) and \
                        os.path.join(args.results, path) not in files:
                    os.unlink(os.path.join(args.results, path))
    for name in store.report_folders() - names:
        shutil.rmtree(os.path.join(args.results, name), ignore_errors=True)
    store.set_report_folders(names)


def grade(args, kit_bin, graded=None):
    """The grading: its exit status; graded, a list, gets (the contest, the ranked rows)."""
    stopping = _Stopping()
    contest = layout.contest(args.tests, warn)
    if args.pass_fail == "verdict":
        contest = layout.ranked_by_verdict(contest)
    layout.check_references(contest, args.tests)
    contestants = layout.contestants(args.contestants, contest, warn)
    limits = Limits(time=args.time, memory=args.memory, output=args.output, processes=args.processes)
    init = kit.kit_program(kit_bin, "sandbox_init")
    for problem in contest.problems:
        if not problem.judge.sources:  # a program it needs that is not there: said before anything is done
            problem.judge.key(kit_bin, None)
    if args.no_sandbox:
        warn("--no-sandbox: contestants' code runs unconfined, with only its limits")
    sandbox = Sandbox(init, confined=not args.no_sandbox)
    csv_folder = os.path.dirname(os.path.abspath(args.csv or os.path.join(args.results, "rezultate.csv")))
    if args.csv and not (os.path.isdir(csv_folder) and os.access(csv_folder, os.W_OK)):
        raise layout.LayoutError(f"--csv {args.csv}: {csv_folder} is not a folder that can be written")
    again = None if args.again is None else set(args.again)
    unknown = (again or set()) - {c.name for c in contestants}
    if unknown:
        raise layout.LayoutError(f"--again: no contestant {', '.join(sorted(unknown))} in {args.contestants}")

    layout.summary(args.contestants, contest, contestants, warn)
    for note in languages.notes({p.kind for p in contest.problems}):
        warn(note)
    store = Store(args.results)
    scratch, slots, ahead = _scratch(args.results), None, None
    try:
        state = grading.Grading(store, sandbox, kit_bin, contest, contestants, limits, args.checker_time, again)

        def start_slots():
            # As planning finds the first work: the workers start (a tenth of a
            # second each, at once) while it goes on. A grading with nothing to
            # do starts none.
            nonlocal slots
            slots = Slots(args.jobs, scratch)

        state.schedule.first_queued = start_slots
        began = time.perf_counter()
        contest = state.build_judges(warn)  # less the problems whose judge's program does not build
        progress = report.Progress(contest, contestants)
        by_name = {c.name: c for c in contestants}
        ahead = report.Ahead(os.path.join(store.folder, "inainte"), contest,
                             lambda name, p, points: _own_files(args, contest, state, by_name[name], p, points),
                             args.results)

        handed_in = {(c.name, p): e.file_name for c in contestants for p, e in c.entries.items()
                     if e.kind != "absent"}
        standings = Standings(contest, contestants, state.results, state.score_of, _show_command(args), handed_in)

        def done(*cell):
            progress(*cell)
            ahead(*cell)
            standings(*cell)

        plan = state.plan(done)
        planned = time.perf_counter()
        # What planning made lives to the end, and so does what each result adds: the
        # collector need not walk it again at each pass (a pass over a contest of 300
        # took tens of milliseconds, a few of them in the reports' time).
        gc.freeze()
        stop_servers()  # what planning built in the sandbox (a validator): the slots have their own
        gradable = len(plan.cells) - plan.fixed
        warn(f"{plan.found} of {gradable} tests found in the results store, {gradable - plan.found} to grade")
        work = state.schedule
        if work.pending():
            work.jobs = min(args.jobs, work.pending())
            slots.keep(work.jobs)
            progress.start_work()
            ahead.start()
            standings.start()
            try:
                completed = slots.run(work.next_task, work.pending, state.finished, stopping, stopping.read)
            finally:
                state.settle()
            progress.finish()
            worked = time.perf_counter()
            gc.freeze()
            if not completed:
                slots.close()
                kept = len(state.results) - plan.fixed  # counted as the planning's line counts them
                warn(f"stopped: {kept} of {gradable} tests graded are kept in the results store; "
                     "the same command goes on from there")
                return 128 + stopping.signum
            slots.let_go()  # they end as the reports are written, waited for at the end
        signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)  # the reports are written whole
        rows = standings.rows()  # the points scored
        store.set_standing(*state.standing())
        store.again_done()
        _write_reports(args, contest, contestants, rows, state, store, ahead, standings)
        if args.profile:
            _profile(time.perf_counter() - began, planned - began, (worked - planned) if slots else 0.0,
                     slots.busy if slots else {}, work.jobs if slots else 0, store.commit_seconds)
        if graded is None:
            report.print_table(contest, rows, args.verdicts)
        else:
            graded.append((contest, rows))
        not_graded = [r for r in state.results.values() if not r.graded]
        if not_graded:
            warn(f"{len(not_graded)} tests not graded, by a fault of the grader's own ("
                 f"{not_graded[0].run.detail}): the same command grades them again")
            return NOT_GRADED_STATUS
        if contest.left_out:
            warn(f"the contest is incomplete: problem{'s' if len(contest.left_out) > 1 else ''} "
                 f"{', '.join(name for name, _ in contest.left_out)} left out, not graded (said above)")
            return LEFT_OUT_STATUS
        return 0
    finally:
        if slots is not None:
            slots.close()
        if ahead is not None:
            ahead.close()
        shutil.rmtree(scratch, ignore_errors=True)
        store.close()
        gc.unfreeze()


def _profile(wall, planning, working, busy, jobs, store_seconds):
    """Where a grading's time went: planning, the slots' work by kind, the
    store, the slots' idle share, and the reports; the parts add up to the wall time."""
    runs = busy.get("run", 0.0) + busy.get("repeat", 0.0)
    capacity = jobs * working
    idle = max(0.0, capacity - sum(busy.values()))
    warn(f"profile: {wall:.2f} s in all: planning {planning:.2f} s (the store read, the judges' programs built); "
         f"{working:.2f} s of work on {jobs} slot{'s' if jobs != 1 else ''}, where they spent "
         f"{busy.get('compile', 0.0):.2f} s compiling, {runs:.2f} s running (with the checks of the runs), "
         f"{busy.get('check', 0.0):.2f} s checking answers kept, and were idle {idle:.2f} s "
         f"({100 * idle / capacity if capacity else 0:.0f}% of their time); the store's commits "
         f"{store_seconds:.2f} s of it; then {max(0.0, wall - planning - working):.2f} s for the scores and "
         "the reports")


def show_test(args):
    """A contestant's test as the last complete grading left it."""
    store = Store(args.results, create=False)
    try:
        problems = store.standing_problems(args.name)
        if not problems:
            raise layout.LayoutError(f"no contestant {args.name} in the last grading into {args.results}")
        if args.test is None:
            if len(problems) != 1:
                raise layout.LayoutError(f"{args.name} has problems {', '.join(problems)}: name one before the test")
            args.problem, args.test = problems[0], args.problem
        row = store.standing(args.name, args.problem, args.test)
        if row is None:
            raise layout.LayoutError(f"no test {args.test} of {args.problem} for {args.name} "
                                     f"in the last grading into {args.results}")
        text = show.shown(store, args.name, args.problem, args.test, row)
        if sys.stdout.isatty():  # a contestant's bytes, not commands to the organiser's terminal
            text = show.visible(text)
        sys.stdout.buffer.write(text)
        return 0
    finally:
        store.close()


def within(kind, low, high, unit, low_allowed=False):
    """An option's value, of this kind, above low (or at it) and at most high."""
    def parse(text):
        try:
            value = kind(text)
        except ValueError:
            value = None
        if value is None or value != value or value > high or value < low or (value == low and not low_allowed):
            bound = f"from {low} to" if low_allowed else f"above {low} and at most"
            raise argparse.ArgumentTypeError(f"{text}: it must be a number {bound} {high} {unit}")
        return value
    return parse


class _Parser(argparse.ArgumentParser):
    """Usage mistakes in one line, as every other mistake."""

    def error(self, message):
        print(f"{self.prog}: {message} (see {self.prog} --help)", file=sys.stderr)
        sys.exit(2)


def main():
    parser = _Parser(prog="evalueaza", description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="job", required=True)
    refs = sub.add_parser("references", help="make each test's reference answer with the kit's solver for it")
    refs.add_argument("tests")
    g = sub.add_parser("grade", help="grade every contestant on every test")
    g.add_argument("tests")
    g.add_argument("contestants")
    g.add_argument("--results", default="rezultate",
                   help="the results folder: the store, the score files, the CSV and the page (default rezultate)")
    g.add_argument("--time", type=within(float, 0, 3600, "seconds"), default=1.0,
                   help="CPU seconds per run (default 1; the wall clock allows 3 times as much)")
    g.add_argument("--memory", type=within(int, 0, 1 << 20, "megabytes", low_allowed=True), default=256,
                   help="megabytes of memory per run, all its processes together (default 256; 0: no limit)")
    g.add_argument("--output", type=within(int, 0, 4096, "megabytes"), default=64,
                   help="megabytes a run may write to a file (default 64)")
    g.add_argument("--processes", type=within(int, 0, 4096, "processes"), default=1,
                   help="processes a run may have at once, the program included (default 1)")
    g.add_argument("-j", "--jobs", type=within(int, 0, 1024, "slots"), default=os.cpu_count() or 1,
                   help="runs at once (default: the number of processors)")
    g.add_argument("--verdicts", action="store_true", help="show each test's verdict under its row")
    g.add_argument("--csv", help="the CSV table (default RESULTS/rezultate.csv)")
    g.add_argument("--no-sandbox", action="store_true",
                   help="run contestants' code without bubblewrap (only limited and measured)")
    g.add_argument("--checker-time", type=within(float, 0, 3600, "seconds"), default=steps.CHECKER_SECONDS,
                   help=f"seconds the checker may take on one answer (default {steps.CHECKER_SECONDS})")
    g.add_argument("--profile", action="store_true",
                   help="say at the end where the grading's time went")
    g.add_argument("--pass-fail", choices=("shares", "verdict"), default="shares",
                   help="a pass-fail package's points: a share of 100 for each secret test accepted (shares, the "
                        "default), or 100 only when the judge's verdict is accepted (verdict)")
    g.add_argument("--again", nargs="*", metavar="NAME",
                   help="grade again what the results store holds: every contestant's, or only these "
                        "contestants' (put it last)")
    w = sub.add_parser("show", help="a test's input, a contestant's answer, the reference and the verdict")
    w.add_argument("name")
    w.add_argument("problem", help="the problem (may be left out when there is one)")
    w.add_argument("test", nargs="?")
    w.add_argument("--results", default="rezultate", help="the results folder of the grading (default rezultate)")
    v = sub.add_parser("verify", help="a Kattis package's own submissions against the verdicts their folders name")
    v.add_argument("package")
    v.add_argument("--time", type=within(float, 0, 3600, "seconds"), default=1.0,
                   help="CPU seconds per run where the package has no .timelimit (default 1)")
    v.add_argument("--memory", type=within(int, 0, 1 << 20, "megabytes", low_allowed=True), default=256,
                   help="megabytes per run where the package says none (default 256)")
    v.add_argument("--output", type=within(int, 0, 4096, "megabytes"), default=64, help=argparse.SUPPRESS)
    v.add_argument("--processes", type=within(int, 0, 4096, "processes"), default=1, help=argparse.SUPPRESS)
    v.add_argument("-j", "--jobs", type=within(int, 0, 1024, "slots"), default=os.cpu_count() or 1,
                   help="runs at once (default: the number of processors)")
    v.add_argument("--no-sandbox", action="store_true", help="run the submissions without bubblewrap")
    v.add_argument("--checker-time", type=within(float, 0, 3600, "seconds"), default=steps.CHECKER_SECONDS,
                   help=argparse.SUPPRESS)
    e = sub.add_parser("export", help="each problem as a task of CMS or a Kattis problem package")
    e.add_argument("--format", required=True, choices=export.FORMATS)
    e.add_argument("tests")
    e.add_argument("out")
    e.add_argument("--time", type=within(float, 0, 3600, "seconds"), default=1.0,
                   help="CPU seconds per run (default 1)")
    e.add_argument("--memory", type=within(int, 0, 1 << 20, "megabytes"), default=256,
                   help="megabytes of memory per run (default 256)")
    e.add_argument("--output", type=within(int, 0, 4096, "megabytes"), default=64,
                   help="megabytes of output per run (default 64)")
    args = parser.parse_args()
    kit_bin = os.path.abspath(os.environ.get("KIT_BIN", KIT_BIN))
    try:
        if args.job == "references":
            for problem in layout.contest(args.tests, warn).problems:
                if problem.made_references:  # the others come with their references
                    kit.make_references(kit_bin, problem, print)
        elif args.job == "export":
            limits = Limits(time=args.time, memory=args.memory, output=args.output, processes=1)
            export.export(kit_bin, layout.contest(args.tests, warn), args.format, args.out, limits, warn, print)
        elif args.job == "show":
            sys.exit(show_test(args))
        elif args.job == "verify":
            sys.exit(verify.verify(args, kit_bin, grade, print))
        else:
            sys.exit(grade(args, kit_bin))
    except (layout.LayoutError, GradingError, SandboxUnavailable, export.ExportError,
            StoreError, WorkerDied) as error:
        warn(str(error))
        sys.exit(1)
    except OSError as error:  # a folder or file the organiser gave that cannot be used, a full disk
        where = f"{error.filename}: " if error.filename else ""
        warn(f"{where}{error.strerror or error}: nothing was lost from the results store; "
             "fix this and give the same command again")
        sys.exit(1)
    except sqlite3.Error as error:
        warn(f"the results store in {getattr(args, 'results', '?')}: {error}; fix this and give the same command "
             "again")
        sys.exit(1)
    except KeyboardInterrupt:  # before the grading took the signals over
        sys.exit(128 + signal.SIGINT)
