"""What the organiser sees: progress while grading, then the table, the CSV and
each contestant's score files.

Every file is written whole beside its place and then renamed into it: an
interrupted grading leaves the last complete one's files as they were."""

import csv
import io
import os
import queue
import shutil
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

from .scoring import test_points
from .store import flush_file
from .verdicts import HANDED_IN, NOT_RUN


def _holds(path, data):
    try:
        with open(path, "rb") as f:
            return f.read(len(data) + 1) == data
    except OSError:
        return False


def write_atomically(files, ahead=None, whole=None):
    """Each path of {path: bytes} holds its bytes, or what it held before;
    never a part of either, a power cut included. A file that already holds
    its bytes is left as it is. ahead: {path: (part, bytes)}, files already
    on disk under another name on the same file system (Ahead's), each taken
    where it still holds the bytes wanted. whole: {folder: where its files
    are made}, folders not there yet, each moved into place at once with its
    files (those of ahead already there, the rest written there)."""
    ahead, whole = ahead or {}, whole or {}
    parts, written, folders = [], [], set()

    def make(folder):
        if folder not in folders:  # a contestant's files share their folders
            os.makedirs(folder, exist_ok=True)
            folders.add(folder)

    try:
        for path, data in files.items():
            folder = _under(path, whole)
            if folder is not None:
                if ahead.get(path, (None, None))[1] != data:
                    part = os.path.join(whole[folder], os.path.relpath(path, folder))
                    make(os.path.dirname(part))
                    with open(part, "wb") as f:
                        f.write(data)
                    written.append(part)
                continue
            if _holds(path, data):
                continue
            folder = os.path.dirname(os.path.abspath(path))
            make(folder)
            part, made = ahead.get(path, (None, None))
            if made != data:
                part = os.path.join(folder, f".{os.path.basename(path)}.{os.getpid()}.part")
                with open(part, "wb") as f:
                    f.write(data)
                written.append(part)
            parts.append((part, path))
        # Every new file on disk before any takes an old one's place: the waits at
        # once, which the file system's journal takes together.
        with ThreadPoolExecutor(max_workers=32) as pool:
            list(pool.map(flush_file, written))
        for folder, made in whole.items():
            os.rename(made, folder)  # not os.replace: a folder made meanwhile is not taken over
        for part, path in parts:
            os.replace(part, path)
        parts = []
    finally:
        for part, _ in parts:
            if os.path.exists(part):
                os.unlink(part)


def _under(path, folders):
    """The one of folders (each a path as the files' are made) that path is in, or None."""
    parent = os.path.dirname(path)
    while parent and parent not in folders:
        up = os.path.dirname(parent)
        if up == parent:
            return None
        parent = up
    return parent or None


class Ahead:
    """The files of each contestant's problem (its score file, the compiler's
    messages) written and flushed to disk by a thread of their own while the
    slots work, as soon as the problem's tests are all graded, so that the
    reports at the end only rename them into place instead of waiting for
    1,000 flushes after the last run.

    They wait in a folder of their own (folder, emptied first of what a
    killed grading left there), not beside their places: until a grading
    completes, the results folder shows the last complete one. Only a file
    whose bytes are still the ones wanted at the end is taken
    (write_atomically); the rest are written there as before.

    They wait there in the folders they are to be in under into (the results
    folder), so that a contestant's folder that is not in the results yet is
    moved there whole (whole()), instead of file by file.

    files_of(name, problem, points) gives {path: bytes} for a contestant's
    problem, its tests' points in test order."""

    def __init__(self, folder, contest, files_of, into):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.folder, self.files_of, self.into = folder, files_of, into
        self.problems = {p.name: p for p in contest.problems}
        self.results = {}     # (name, problem) -> {d: result}
        self.written = {}     # path -> (part, bytes), flushed
        self.queue = queue.SimpleQueue()
        self.writer = None
        self.stopping = False

    def start(self):
        """From here on, each problem completed is written ahead, and first
        those that planning completed (not while planning: a grading with
        nothing to do writes only what changed)."""
        self.writer = threading.Thread(target=self._write, daemon=True)
        self.writer.start()
        for (name, problem), own in self.results.items():
            self._completed(name, self.problems[problem], own)

    def __call__(self, name, problem, d, result):
        own = self.results.setdefault((name, problem), {})
        own[d] = result
        if self.writer is not None:
            self._completed(name, self.problems[problem], own)

    def _completed(self, name, p, own):
        if len(own) == len(p.tests):
            points = test_points(p.score, {t: own[t] for t in p.tests})  # in test order, as at the end
            self.queue.put(self.files_of(name, p, [points[t] for t in p.tests]))

    def _write(self):
        try:
            while not self.stopping:
                # All that waits, written and then flushed: the flushes after the first
                # find most of the journal's work done.
                batch = [self.queue.get()]
                while not self.queue.empty():
                    batch.append(self.queue.get())
                made = {}
                for path, data in (item for files in batch for item in (files or {}).items()):
                    if self.stopping:
                        break
                    if _holds(path, data):
                        continue
                    part = os.path.join(self.folder, os.path.relpath(path, self.into))
                    os.makedirs(os.path.dirname(part), exist_ok=True)
                    self.written.pop(path, None)  # written again (a problem graded again): taken once whole
                    with open(part, "wb") as f:
                        f.write(data)
                    made[path] = (part, data)
                for path, (part, data) in made.items():
                    if self.stopping:
                        break
                    flush_file(part)
                    self.written[path] = (part, data)
        except OSError:
            pass  # the rest is written at the end, which says what stops it

    def finish(self):
        """The files written ahead, {path: (part, bytes)}; what is still
        queued is left to the end's own writing, all flushed at once."""
        if self.writer is not None:
            self.stopping = True
            self.queue.put(None)
            self.writer.join()
            self.writer = None
        return self.written

    def whole(self, files):
        """{folder: where its files are written here}, for each folder of
        into's own that is not there yet, and where what was written ahead is
        wanted in files ({path: bytes}) with those bytes; after finish()."""
        tops, unfit = {self._top(path) for path in files} - {None}, set()
        for path, (_, data) in self.written.items():
            if files.get(path) != data:
                unfit.add(self._top(path))
        return {os.path.join(self.into, top): os.path.join(self.folder, top) for top in tops - unfit
                if not os.path.lexists(os.path.join(self.into, top))}

    def _top(self, path):
        """The folder of into's own that path is in, or None."""
        # The paths are made from into itself: most are told by their start, without
        # relpath's two abspaths (0.015 s for a contest of 300's 1,800 files).
        if path.startswith(self.into + os.sep):
            parts = path[len(self.into) + 1:].split(os.sep)
            if len(parts) > 1 and all(part not in ("", os.curdir, os.pardir) for part in parts):
                return parts[0]
        top, inside, _ = os.path.relpath(path, self.into).partition(os.sep)
        return top if inside and top != os.pardir else None

    def close(self):
        self.finish()
        shutil.rmtree(self.folder, ignore_errors=True)


def number(value):
    """Points as people write them: 5, 2.5, 33.33."""
    if isinstance(value, float):
        value = round(value, 2)
        return str(int(value)) if value.is_integer() else f"{value:.2f}".rstrip("0")
    return str(value)


def points_text(result):
    """A test's points, or "--" for a test not graded."""
    return _points(result.points)


def _points(value):
    return "--" if value is None else number(value)


def ran(result):
    """Whether the result is a run's, with measurements to show."""
    return result.graded and result.run.verdict not in NOT_RUN and result.run.detail != HANDED_IN


def shown_verdict(result):
    """The verdict, with the run's measurements when there was a run."""
    return f"{result.verdict} ({run_note(result)})" if ran(result) else result.verdict


def run_note(result):
    """The run's measurements, shown beside its verdict."""
    run = result.run
    note = f"{run.cpu:.3f} s, {run.memory_kb / 1024:.1f} MB"
    if run.detail.startswith("wall clock"):
        note += f", {run.wall:.3f} s of wall clock"
    if result.tries == 2:
        note += f"; run twice near the time limit, the faster counted, the other {result.other_cpu:.3f} s"
    return note


@dataclass
class Row:
    name: str
    results: dict     # (problem, d) -> Result
    sums: dict        # problem -> points
    total: int


def row_of(contest, name, results):
    """A contestant's row, from its tests' results (their points scored)."""
    own = {(p.name, d): results[(name, p.name, d)] for p in contest.problems for d in p.tests}
    # Each problem's points as its judge shows them (CMS rounds to the task's score precision).
    sums = {p.name: p.score.shown(sum(own[(p.name, d)].points or 0 for d in p.tests)) for p in contest.problems}
    return Row(name, own, sums, sum(sums.values()))


def in_order(rows):
    """The rows by total then name."""
    return sorted(rows, key=lambda row: (-row.total, row.name))


def _points_line(contest, points_of, total):
    if contest.single:
        p = contest.problems[0]
        return " ".join(str(points_of(p.name, d)) for d in p.tests) + f"  total {total}"
    return ", ".join(f"{p.name} " + " ".join(str(points_of(p.name, d)) for d in p.tests)
                     for p in contest.problems) + f"  total {total}"


class Progress:
    """On a terminal, one line updated in place: runs done of the total, the
    contestant, the time left. Elsewhere, a plain line per contestant, in the
    contestants' order whatever the order in which runs end."""

    def __init__(self, contest, contestants, stream=sys.stderr):
        self.contest = contest
        self.names = [c.name for c in contestants]
        self.stream = stream
        self.live = stream.isatty()
        self.per_contestant = sum(len(p.tests) for p in contest.problems)
        self.total = len(self.names) * self.per_contestant
        self.done = 0
        self.start = time.monotonic()
        self.results = {name: {} for name in self.names}
        self.next_line = 0  # the first contestant whose line is not out yet
        self.done_before = 0

    def start_work(self):
        """From here on the time left is told from the work done, not from what the store held."""
        self.start, self.done_before = time.monotonic(), self.done

    def __call__(self, name, problem, d, result):
        self.done += 1
        self.results[name][(problem, d)] = result
        if self.live:
            elapsed = time.monotonic() - self.start
            left = elapsed / max(1, self.done - self.done_before) * (self.total - self.done)
            self.stream.write(f"\r\033[K[{self.done}/{self.total}] {name}, about {left:.0f} s left")
            self.stream.flush()
            return
        while self.next_line < len(self.names):
            own = self.results[self.names[self.next_line]]
            if len(own) < self.per_contestant:
                break
            # A test's points come from all its problem's tests: known once the contestant's are in.
            points = {(p.name, d): v for p in self.contest.problems
                      for d, v in test_points(p.score, {d: own[(p.name, d)] for d in p.tests}).items()}
            line = _points_line(self.contest, lambda p, d: "--" if points[(p, d)] is None else number(points[(p, d)]),
                                number(sum(p.score.shown(sum(points[(p.name, d)] or 0 for d in p.tests))
                                           for p in self.contest.problems)))
            print(f"{self.names[self.next_line]}: {line}", file=self.stream, flush=True)
            self.next_line += 1

    def finish(self):
        if self.live and self.total:
            self.stream.write("\r\033[K")
            self.stream.flush()


def print_table(contest, rows, with_verdicts, out=None):
    out = out or sys.stdout
    width = max([len("Contestant")] + [len(row.name) for row in rows])
    total = max([5] + [len(number(row.total)) for row in rows])

    def cell_width(p):
        return max([2] + [len(f"T{d}") for d in p.tests] +
                   [len(points_text(row.results[(p.name, d)])) for row in rows for d in p.tests])

    if contest.single:
        p = contest.problems[0]
        w = cell_width(p)
        print(f"{'Contestant':<{width}}  " + "  ".join(f"{'T' + d:>{w}}" for d in p.tests) + "  Total", file=out)
        for row in rows:
            print(f"{row.name:<{width}}  " + "  ".join(f"{points_text(row.results[(p.name, d)]):>{w}}"
                                                       for d in p.tests) + f"  {number(row.total):>{total}}", file=out)
            if with_verdicts:
                for d in p.tests:
                    print(f"{'':<{width}}    test {d}: {shown_verdict(row.results[(p.name, d)])}", file=out)
        return
    # Two header lines: the problems over their columns, then the tests and each problem's sum.
    widths = {p.name: cell_width(p) for p in contest.problems}
    sums = {p.name: max([3] + [len(number(row.sums[p.name])) for row in rows]) for p in contest.problems}
    groups = [" ".join(f"{'T' + d:<{widths[p.name]}}" for d in p.tests) + "  " + f"{'Sum':>{sums[p.name]}}"
              for p in contest.problems]
    print((f"{'':<{width}}  " + "  ".join(f"{p.name:<{len(g)}}" for p, g in zip(contest.problems, groups))).rstrip(),
          file=out)
    print(f"{'Contestant':<{width}}  " + "  ".join(groups) + "  " + f"{'Total':>{total}}", file=out)
    for row in rows:
        cells = [" ".join(f"{points_text(row.results[(p.name, d)]):>{widths[p.name]}}" for d in p.tests)
                 + f"  {number(row.sums[p.name]):>{sums[p.name]}}" for p in contest.problems]
        print(f"{row.name:<{width}}  " + "  ".join(cells) + f"  {number(row.total):>{total}}", file=out)
        if with_verdicts:
            for p in contest.problems:
                judged = judge_verdict(p, row)
                if judged is not None:
                    print(f"{'':<{width}}    {p.name}: the judge's verdict: {judged}", file=out)
                for d in p.tests:
                    r = row.results[(p.name, d)]
                    print(f"{'':<{width}}    {p.name} test {d}: {shown_verdict(r)}", file=out)


def judge_verdict(problem, row):
    """The verdict the problem's judge gives this contestant's entry as a whole, or None."""
    return problem.score.verdict(entry_results(problem, row), dict(problem.labels))


def entry_results(problem, row):
    """{d: Result} of one contestant's tests of a problem."""
    return {d: row.results[(problem.name, d)] for d in problem.tests}


def judged_problems(contest, row):
    """The problems whose judge gives a verdict on the whole entry (a pass-fail
    Kattis package), as this row shows them."""
    return [p for p in contest.problems if judge_verdict(p, row) is not None]


def csv_line(contest, row, judged):
    """A row's line of the CSV (csv_table's), with the verdicts of the judged problems."""
    got = [row.results[(p.name, d)] for p in contest.problems for d in p.tests]
    line = [row.name] + ["" if r.points is None else number(r.points) for r in got]
    if not contest.single:
        line += [number(row.sums[p.name]) for p in contest.problems]
    line += [number(row.total)] + [judge_verdict(p, row) for p in judged]
    line += [r.verdict for r in got] + [r.run.verdict for r in got]
    line += [f"{r.run.cpu:.3f}" for r in got] + [r.run.memory_kb for r in got] + [r.tries for r in got]
    return line


def csv_table(contest, rows, made=None):
    """One row per contestant: the name, the points, each problem's total (when
    there are several), the grand total in `total`, the verdict of each judge
    that gives one on the whole (a pass-fail Kattis package), then per test the
    checker's verdict, the run's classification, CPU seconds, peak memory and
    how many times it ran (2: near the time limit, the faster counted). A test
    not graded has no points. made: {name: (the judged problems' names,
    csv_line())} already made of some of the rows."""
    cells = [(p, d) for p in contest.problems for d in p.tests]
    label = (lambda p: "") if contest.single else (lambda p: p.name + " ")
    header = ["contestant"] + [f"{label(p)}test {d}" for p, d in cells]
    if not contest.single:
        header += [f"{p.name} total" for p in contest.problems]
    header += ["total"]
    judged = judged_problems(contest, rows[0]) if rows else []
    header += [f"{p.name} judge's verdict" for p in judged]
    for what in ("verdict", "run", "seconds", "memory KB", "runs"):
        header += [f"{label(p)}{what} {d}" for p, d in cells]
    text = io.StringIO(newline="")
    out = csv.writer(text)
    out.writerow(header)
    names, made = [p.name for p in judged], made or {}
    for row in rows:
        for_judged, line = made.get(row.name, (None, None))
        out.writerow(line if for_judged == names else csv_line(contest, row, judged))
    return text.getvalue().encode()


def score_file_path(contest, name, problem):
    """Where a contestant's PUNCTAJ.TXT for problem is in the results: in a
    folder of the problem's name when there are several."""
    return os.path.join(name, *(() if contest.single else (problem.name,)), "PUNCTAJ.TXT")


def score_file(points):
    """A PUNCTAJ.TXT: a line of points per test, in test order, as the checker
    appends them; "--" for a test not graded (None)."""
    return b"".join(_points(v).encode() + b"\r\n" for v in points)
