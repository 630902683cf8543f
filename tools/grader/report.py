"""What the organiser sees: progress while grading, then the table, the CSV and
each contestant's score file."""

import csv
import os
import sys
import time


def run_note(result):
    """The run's measurements, shown beside its verdict."""
    run = result.run
    return f"{run.cpu:.3f} s, {run.memory_kb / 1024:.1f} MB"


class Progress:
    """On a terminal, one line updated in place: runs done of the total, the
    contestant, the time left. Elsewhere, a plain line per contestant, in the
    contestants' order whatever the order in which runs end."""

    def __init__(self, contestants, tests, stream=sys.stderr):
        self.names = [c.name for c in contestants]
        self.tests = tests
        self.stream = stream
        self.live = stream.isatty()
        self.total = len(self.names) * len(tests)
        self.done = 0
        self.start = time.monotonic()
        self.points = {name: {} for name in self.names}
        self.next_line = 0  # the first contestant whose line is not out yet

    def __call__(self, name, d, result):
        self.done += 1
        self.points[name][d] = result.points
        if self.live:
            elapsed = time.monotonic() - self.start
            left = elapsed / self.done * (self.total - self.done)
            self.stream.write(f"\r\033[K[{self.done}/{self.total}] {name}, about {left:.0f} s left")
            self.stream.flush()
            return
        while self.next_line < len(self.names) and len(self.points[self.names[self.next_line]]) == len(self.tests):
            own = self.points[self.names[self.next_line]]
            print(f"{self.names[self.next_line]}: " + " ".join(str(own[t]) for t in self.tests) +
                  f"  total {sum(own.values())}", file=self.stream, flush=True)
            self.next_line += 1

    def finish(self):
        if self.live and self.total:
            self.stream.write("\r\033[K")
            self.stream.flush()


def ranked(contestants, tests, results):
    """(name, points by test, results by test, total), by total then name."""
    rows = []
    for c in contestants:
        own = {d: results[(c.name, d)] for d in tests}
        rows.append((c.name, {d: r.points for d, r in own.items()}, own, sum(r.points for r in own.values())))
    rows.sort(key=lambda row: (-row[3], row[0]))
    return rows


def print_table(rows, tests, with_verdicts, out=sys.stdout):
    width = max([len("Contestant")] + [len(row[0]) for row in rows])
    print(f"{'Contestant':<{width}}  " + "  ".join(f"T{d}" for d in tests) + "  Total", file=out)
    for name, points, own, total in rows:
        print(f"{name:<{width}}  " + "  ".join(f"{points[d]:>2}" for d in tests) + f"  {total:>5}", file=out)
        if with_verdicts:
            for d in tests:
                print(f"{'':<{width}}    test {d}: {own[d].verdict} ({run_note(own[d])})", file=out)


def write_csv(path, rows, tests):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["contestant"] + [f"test {d}" for d in tests] + ["total"] +
                     [f"verdict {d}" for d in tests] + [f"run {d}" for d in tests] +
                     [f"seconds {d}" for d in tests] + [f"memory KB {d}" for d in tests])
        for name, points, own, total in rows:
            out.writerow([name] + [points[d] for d in tests] + [total] + [own[d].verdict for d in tests] +
                         [own[d].run.verdict for d in tests] + [f"{own[d].run.cpu:.3f}" for d in tests] +
                         [own[d].run.memory_kb for d in tests])


def write_score_files(results_dir, rows, tests):
    """Each contestant's PUNCTAJ.TXT: the checker's lines, test by test, as the
    checker appends them."""
    for name, points, own, total in rows:
        folder = os.path.join(results_dir, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "PUNCTAJ.TXT"), "wb") as f:
            f.write(b"".join(str(points[d]).encode() + b"\r\n" for d in tests))
