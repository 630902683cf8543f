"""What the organiser sees: progress while grading, then the table, the CSV and
each contestant's score files."""

import csv
import os
import sys
import time
from dataclasses import dataclass


def run_note(result):
    """The run's measurements, shown beside its verdict."""
    run = result.run
    return f"{run.cpu:.3f} s, {run.memory_kb / 1024:.1f} MB"


@dataclass
class Row:
    name: str
    results: dict     # (problem, d) -> Result
    sums: dict        # problem -> points
    total: int


def ranked(contest, contestants, results):
    """The rows, by total then name."""
    rows = []
    for c in contestants:
        own = {(p.name, d): results[(c.name, p.name, d)] for p in contest.problems for d in p.tests}
        sums = {p.name: sum(own[(p.name, d)].points for d in p.tests) for p in contest.problems}
        rows.append(Row(c.name, own, sums, sum(sums.values())))
    rows.sort(key=lambda row: (-row.total, row.name))
    return rows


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
        self.points = {name: {} for name in self.names}
        self.next_line = 0  # the first contestant whose line is not out yet

    def __call__(self, name, problem, d, result):
        self.done += 1
        self.points[name][(problem, d)] = result.points
        if self.live:
            elapsed = time.monotonic() - self.start
            left = elapsed / self.done * (self.total - self.done)
            self.stream.write(f"\r\033[K[{self.done}/{self.total}] {name}, about {left:.0f} s left")
            self.stream.flush()
            return
        while self.next_line < len(self.names):
            own = self.points[self.names[self.next_line]]
            if len(own) < self.per_contestant:
                break
            line = _points_line(self.contest, lambda p, d: own[(p, d)], sum(own.values()))
            print(f"{self.names[self.next_line]}: {line}", file=self.stream, flush=True)
            self.next_line += 1

    def finish(self):
        if self.live and self.total:
            self.stream.write("\r\033[K")
            self.stream.flush()


def print_table(contest, rows, with_verdicts, out=sys.stdout):
    width = max([len("Contestant")] + [len(row.name) for row in rows])
    if contest.single:
        tests = contest.problems[0].tests
        print(f"{'Contestant':<{width}}  " + "  ".join(f"T{d}" for d in tests) + "  Total", file=out)
        for row in rows:
            print(f"{row.name:<{width}}  " + "  ".join(f"{row.results[('medii', d)].points:>2}" for d in tests)
                  + f"  {row.total:>5}", file=out)
            if with_verdicts:
                for d in tests:
                    r = row.results[("medii", d)]
                    print(f"{'':<{width}}    test {d}: {r.verdict} ({run_note(r)})", file=out)
        return
    # Two header lines: the problems over their columns, then the tests and each problem's sum.
    groups = [" ".join(f"T{d}" for d in p.tests) + "  Sum" for p in contest.problems]
    print((f"{'':<{width}}  " + "  ".join(f"{p.name:<{len(g)}}" for p, g in zip(contest.problems, groups))).rstrip(),
          file=out)
    print(f"{'Contestant':<{width}}  " + "  ".join(groups) + "  Total", file=out)
    for row in rows:
        cells = [" ".join(f"{row.results[(p.name, d)].points:>2}" for d in p.tests) + f"  {row.sums[p.name]:>3}"
                 for p in contest.problems]
        print(f"{row.name:<{width}}  " + "  ".join(cells) + f"  {row.total:>5}", file=out)
        if with_verdicts:
            for p in contest.problems:
                for d in p.tests:
                    r = row.results[(p.name, d)]
                    print(f"{'':<{width}}    {p.name} test {d}: {r.verdict} ({run_note(r)})", file=out)


def write_csv(path, contest, rows):
    """One row per contestant: the name, the points, each problem's total (when
    there are several), the grand total in `total`, then per test the
    checker's verdict, the run's classification, CPU seconds and peak memory."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    cells = [(p, d) for p in contest.problems for d in p.tests]
    label = (lambda p: "") if contest.single else (lambda p: p.name + " ")
    header = ["contestant"] + [f"{label(p)}test {d}" for p, d in cells]
    if not contest.single:
        header += [f"{p.name} total" for p in contest.problems]
    header += ["total"]
    for what in ("verdict", "run", "seconds", "memory KB"):
        header += [f"{label(p)}{what} {d}" for p, d in cells]
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(header)
        for row in rows:
            got = [row.results[(p.name, d)] for p, d in cells]
            line = [row.name] + [r.points for r in got]
            if not contest.single:
                line += [row.sums[p.name] for p in contest.problems]
            line += [row.total] + [r.verdict for r in got] + [r.run.verdict for r in got]
            line += [f"{r.run.cpu:.3f}" for r in got] + [r.run.memory_kb for r in got]
            out.writerow(line)


def write_score_files(results_dir, contest, rows):
    """Each contestant's PUNCTAJ.TXT (per problem, in a folder of its name, when
    there are several): a line of points per test, in test order, as the
    checker appends them."""
    for row in rows:
        for p in contest.problems:
            folder = os.path.join(results_dir, row.name, *(() if contest.single else (p.name,)))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "PUNCTAJ.TXT"), "wb") as f:
                f.write(b"".join(str(row.results[(p.name, d)].points).encode() + b"\r\n" for d in p.tests))
