"""The standings made as the grading goes: each contestant's row, with its
parts of the page and of the CSV, as soon as all its tests are graded, while
the slots still work. At the end the reports only put the rows in order and
join their parts; a row whose results changed since it was made (a test
graded again) is made again then."""

from collections import deque

from . import page, report


class Standings:
    """Fed each graded test (the grading's done callback); rows() at the end.

    results: the grading's {(name, problem, d): Result}; score_of(name) sets
    the points of a contestant's tests from all of them; show_command and
    files: as page.render's."""

    def __init__(self, contest, contestants, results, score_of, show_command, files):
        self.contest, self.results, self.score_of = contest, results, score_of
        self.show_command, self.files = show_command, files
        self.names = [c.name for c in contestants]
        self.cells = [(p.name, d) for p in contest.problems for d in p.tests]
        self.graded = {}        # name -> {(problem, d)} graded so far
        self.waiting = deque()  # names whose tests are all graded, their row not made yet
        self.made = {}          # name -> (results, row, page parts, CSV line), as when made
        self.started = False

    def start(self):
        """From here on, a row is made as its contestant completes, one for each
        test graded (so that none delays the slots' next tasks), and first those
        that planning completed (not while planning: with nothing to do, the
        reports make them all at once)."""
        self.started = True
        self.waiting.extend(name for name, graded in self.graded.items() if len(graded) == len(self.cells))

    def __call__(self, name, problem, d, result):
        graded = self.graded.setdefault(name, set())
        graded.add((problem, d))
        if not self.started:
            return
        if len(graded) == len(self.cells) and name not in self.made:
            self.waiting.append(name)
        if self.waiting:
            self._make(self.waiting.popleft())

    def _make(self, name):
        self.score_of(name)
        row = report.row_of(self.contest, name, self.results)
        judged = report.judged_problems(self.contest, row)
        self.made[name] = ([row.results[cell] for cell in self.cells], row,
                           page.parts(self.contest, row, self.show_command, self.files),
                           ([p.name for p in judged], report.csv_line(self.contest, row, judged)))

    def rows(self):
        """Every contestant's tests scored (the grading's score_of()), and the rows
        in order: a row made is kept where its results are still the ones it
        was made from, which score the same."""
        rows = []
        for name in self.names:
            kept = self.made.get(name)
            if kept is not None:
                now = [self.results[(name, problem, d)] for problem, d in self.cells]
                if all(a is b for a, b in zip(kept[0], now)):
                    rows.append(kept[1])
                    continue
                del self.made[name]
            self.score_of(name)
            rows.append(report.row_of(self.contest, name, self.results))
        return report.in_order(rows)

    def page_parts(self):
        """{name: page.parts()} of the rows kept, after rows()."""
        return {name: kept[2] for name, kept in self.made.items()}

    def csv_lines(self):
        """{name: (judged problems' names, CSV line)} of the rows kept, after rows()."""
        return {name: kept[3] for name, kept in self.made.items()}
