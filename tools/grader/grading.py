"""Grading: what a contest's compiles, runs and checks are, which of them the
results store (store.py) already holds, and the rest handed to the slots
(slots.py), each stored as it ends; then each test's result from the store.

A run at its time limit or near it is run once more, in another slot where
there is one, and the faster of the two counts. A fault of the grader's own (a
sandbox that did not start, a checker that failed) leaves its test not graded:
stored as such, shown as such, and tried again by the next grading.
"""

import os
import stat
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field, replace

from .languages import LANGUAGES, compile_limits, language_of, version_of
from .sandbox import Run
from .schedule import Schedule
from .scoring import test_points
from .slots import WorkerFault
from .steps import check_stored, compile_judge, compile_source, run_and_check
from .store import Packed, digest, file_digest, flush_file
from .verdicts import (COMPILE_ERROR, HANDED_IN, JUDGE_ERROR, MEMORY_LIMIT, NOT_HANDED_IN, OK, TIME_LIMIT,
                       TWO_FILES, GradingError)

# Raised whenever a change of the grader's own changes what a stored result of
# that kind would be, so that none of the old ones is taken.
COMPILE_RULES, RUN_RULES, CHECK_RULES = 3, 3, 3
# The same for two programs talking alone (2: which ended first told by their exits, not their reaping).
TALK_RULES = 2
# A run that used this share of its time limit, or ended at it, is run again.
NEAR_LIMIT = 0.9


@dataclass
class Result:
    points: object    # int, or None for a test not graded
    verdict: str      # the checker's message, or what stopped the run
    run: Run          # the sandbox's Run; NOT_HANDED_IN, COMPILE_ERROR or JUDGE_ERROR when none
    tries: int = 1    # 2: run again near its time limit, the faster counted
    other_cpu: float = None  # the other try's CPU seconds
    outcome: tuple = None    # the check's (accepted, value), before scoring; None where there was none

    @property
    def graded(self):
        return self.points is not None


# In the main process: the cells of a grading and their results from the store.

@dataclass
class _Cell:
    name: str
    problem: object
    d: str
    compile_key: str = None
    language: str = None      # of the source compiled; None for a program handed in
    program: str = None       # the program's digest, once known
    program_path: str = None
    run_key: str = None
    answer: str = None        # the answer's digest, once run
    state: str = None


@dataclass
class Plan:
    cells: list = field(default_factory=list)
    found: int = 0      # cells whose results were all in the store
    fixed: int = 0      # cells with nothing to grade: not handed in, or two files


class Grading:
    """One grading of a contest: build_judges(), plan(), then the schedule's
    tasks, each handed back to finished(), then score_of() for each contestant."""

    def __init__(self, store, sandbox, kit_bin, contest, contestants, limits, checker_seconds, again):
        self.store, self.sandbox, self.kit_bin = store, sandbox, kit_bin
        self.contest, self.contestants, self.limits = contest, contestants, limits
        self._limits = {}           # problem -> limits_of(it)
        self.checker_seconds = checker_seconds
        self.again = again          # None: nothing again; an empty set: all; else names
        self.done = None            # done(name, problem, d, result) as each cell gets its result
        self.compilers = _Tools(limits, sandbox.confined)
        self.checkers = {}          # problem -> the program built from its judge's sources
        self._extra_digests = {}    # path -> digest of a file a run gets besides its input
        self.schedule = Schedule()   # the cells waiting for each task
        self.results = {}           # (name, problem, d) -> Result
        self.fresh = set()          # (kind, key) of what this grading stored
        self._read = {}
        self._written = {}
        self._messages = {}        # a compile's messages by their digest
        self.compile_keys = {}      # (name, problem) -> the key of that source's compile
        if again is not None:
            self.again_since = store.again_since(" ".join(sorted(again)) or "*")
        self.run_count = 0          # runs done by this grading
        # The compiles whose programs are being flushed to disk, here rather than in
        # the slots, which go on meanwhile: (the flush, the row, its messages), each
        # stored once its program is on disk.
        self._flushing, self._flusher = [], None

    def _again(self, name, kind, key, row):
        """Whether a stored result is to be done again for this contestant: not
        when this grading (or the one --again it goes on from) stored it."""
        return (self.again is not None and (not self.again or name in self.again) and (kind, key) not in self.fresh
                and row[-1] < self.again_since)

    # Keys.

    def build_judges(self, warn):
        """The problems' own judge programs built (or found in the store); a
        problem whose program does not build is left out with a line to warn,
        and the others are graded. The contest that is graded."""
        gradable, left_out = [], list(self.contest.left_out)
        for p in self.contest.problems:
            try:
                self._judge_program(p)
                gradable.append(p)
            except GradingError as error:
                warn(f"problem {p.name} is left out, not graded: {error}")
                left_out.append((p.name, str(error)))
        if not gradable:
            raise GradingError("no problem of the contest can be graded (said above)")
        self.contest = replace(self.contest, problems=tuple(gradable), left_out=tuple(left_out))
        return self.contest

    def _digests(self):
        self.inputs, self.references, self.check_keys = {}, {}, {}
        self.run_rules, self.judges = {}, {}
        for p in self.contest.problems:
            checker = self.judges[p.name] = p.judge.key(self.kit_bin, self.checkers.get(p.name))
            for d in p.tests:
                self.inputs[p.name, d] = file_digest(p.test_input(d))
                self.references[p.name, d] = file_digest(p.reference(d))
                self.check_keys[p.name, d] = digest("check", CHECK_RULES, p.kind, p.name, d, checker,
                                                    p.judge.test_key(d), self.inputs[p.name, d],
                                                    self.references[p.name, d])
            l = self.limits_of(p)
            # Not the time and memory limits: a stored run says what it used under which, and is kept where a
            # new limit cannot change its verdict (_holds).
            self.run_rules[p.name] = digest("run", RUN_RULES, l.wall_factor, l.output, l.processes,
                                            l.files, self.sandbox.confined, *(("read-only files",) if l.read_only else ()))

    def limits_of(self, problem):
        """The grader's limits, with the problem's own where it has them (made once a problem: every run asks)."""
        if problem.name not in self._limits:
            self._limits[problem.name] = replace(
                self.limits, time=problem.time or self.limits.time, memory=problem.memory or self.limits.memory,
                output=problem.output_limit or self.limits.output, read_only=not problem.writes_files)
        return self._limits[problem.name]

    def _judge_program(self, problem):
        """The program built from the problem's own sources for its judge (a
        Kattis validator, a CMS checker shipped as a source), built here, once,
        before any run, and kept in the store; None where it has none."""
        if not problem.judge.sources:
            return None
        key = digest("checker", COMPILE_RULES, *(self.compilers[language, problem.kind]
                                                 for language in ("c++", "c", "python3")),
                     *[part for name, path in problem.judge.sources for part in (name, _bytes_of(path))])
        row = self.store.compile(key)
        if row is not None and row[0] == OK and os.path.isfile(self.store.program_path(row[3])):
            program = self.store.program_path(row[3])
        else:
            program, why = compile_judge(self.sandbox, problem.judge.sources, problem.kind, self.store.programs, 0)
            if program is None:
                folder = os.path.dirname(os.path.realpath(problem.judge.sources[0][1]))  # verify's link undone
                raise GradingError(f"its {problem.judge.called} ({folder}) does not compile: {why}")
            flush_file(program)  # on disk before the store names it
            self.store.put(compiles=[(key, OK, "", None, os.path.basename(program))])
        self.checkers[problem.name] = program
        return program

    def _compile_key(self, source, problem):
        language = language_of(source)
        graders = problem.graders_for(language)
        return digest("compile", COMPILE_RULES, language, self.compilers[language, problem.kind],
                      os.path.basename(source),
                      _bytes_of(source), *(("no grader",) if graders is None else
                                           [part for name, path in sorted(graders[0].items())
                                            for part in (name, _bytes_of(path))] + graders[1]))

    def _run_key(self, cell):
        p = cell.problem
        # Where the judge's program talks to the entry, the run is both programs'.
        return digest(self.run_rules[p.name], p.input, p.output, cell.program, self.inputs[p.name, cell.d],
                      self.compilers[cell.language, p.kind] if cell.language else "as handed in",
                      # A JVM's heap is sized by the memory limit: its runs are of that limit.
                      self.limits_of(p).memory if cell.language and LANGUAGES[cell.language].resident_only else "",
                      *((TALK_RULES, self.judges[p.name], self.references[p.name, cell.d]) if p.talks else ()),
                      *self._extras_key(p, cell.d, cell.language))

    def _extras_key(self, problem, d, language):
        """What of a test besides its input decides a run: its own files and
        arguments, and the graders' files where they are in its folder (each
        file read once, though every contestant's runs name it)."""
        files, args = problem.run_extras(d, language)
        for path in files.values():
            if path not in self._extra_digests:
                self._extra_digests[path] = file_digest(path)
        return [part for name in sorted(files) for part in (name, self._extra_digests[files[name]])] + args

    def _row(self, kind, *key):
        """A row of the store: as this grading wrote it, or as read, each read
        once (while a grading runs, only it writes the store)."""
        if kind == "check":  # an absent answer is kept as ""
            key = (key[0], key[1] or "", key[2])
        if (kind, key) in self._written:
            return self._written[(kind, key)]
        if (kind, key) not in self._read:
            self._read[(kind, key)] = getattr(self.store, kind)(*key)
        return self._read[(kind, key)]

    def _read_runs(self, keys):
        """The store's rows of these runs, read in one query for the _row() calls that follow."""
        wanted = [key for key in keys if ("run", (key,)) not in self._written and ("run", (key,)) not in self._read]
        found = self.store.runs(wanted) if wanted else {}
        for key in wanted:
            self._read[("run", (key,))] = found.get(key)

    def _put(self, rows):
        """Rows into the store in one commit, and kept to be read back without it."""
        self.store.put(**rows)
        now = time.time()
        for row in rows["compiles"]:
            self._written[("compile", (row[0],))] = row[1:] + (now,)
        for row in rows["runs"]:
            self._written[("run", (row[0],))] = row[1:] + (now,)
        for key, answer, state, points, message, accepted in rows["checks"]:
            self._written[("check", (key, answer or "", state))] = (points, message, accepted, now)

    # Planning: what the store already holds, and the tasks for the rest.

    def plan(self, done):
        """What the store holds, and the tasks for the rest; after build_judges.
        done(name, problem, d, result) is called as each cell gets its result."""
        self.done = done
        self._digests()
        plan = Plan()
        handed = []
        for c in self.contestants:
            for p in self.contest.problems:
                entry = c.entries.get(p.name)
                cells = [_Cell(c.name, p, d) for d in p.tests]
                plan.cells += cells
                answers = self._handed(entry, p)
                handed += [(cell, answers[cell.d]) for cell in cells if cell.d in answers]
                cells = [cell for cell in cells if cell.d not in answers]
                if not cells:
                    continue
                if entry is None or entry.kind in ("absent", "answers"):
                    for cell in cells:
                        self._resolve(cell, Result(0, NOT_HANDED_IN, Run(NOT_HANDED_IN)))
                elif entry.kind == "two":
                    for cell in cells:
                        self._resolve(cell, Result(0, f"{TWO_FILES} ({entry.file_name}): neither is graded",
                                                   Run(TWO_FILES)))
                elif entry.kind == "program":
                    sha = file_digest(entry.path)
                    for cell in cells:
                        cell.program, cell.program_path = sha, entry.path
                    self._to_runs(cells)
                else:
                    # Queued as it is found: the slots start on the first while the rest is planned.
                    key = self.compile_keys[(c.name, p.name)] = self._compile_key(entry.path, p)
                    language = language_of(entry.path)
                    for cell in cells:
                        cell.compile_key, cell.language = key, language
                    self._to_compile(key, entry.path, p, cells)
        self._hand_in(handed)
        plan.fixed = sum(1 for r in self.results.values() if r.run.verdict in (NOT_HANDED_IN, TWO_FILES))
        plan.found = len(self.results) - plan.fixed
        self.plan_ = plan
        return plan

    def _handed(self, entry, problem):
        """{d: the answer handed in (bytes, or None for none)} for each test that
        what was handed in decides, instead of a run."""
        if entry is None or entry.kind in ("absent", "two"):
            return {}
        found = {}
        for d, name in problem.handed:
            data = _handed_answer(entry.answers, name, self.limits_of(problem).output << 20) if entry.answers else None
            if data is not None or d in problem.only_handed or not problem.programs:
                found[d] = data
        return found

    def _hand_in(self, handed):
        """Answers handed in, each stored as the answer of a run that nothing
        ran, then checked like a run's."""
        rows = _no_rows()
        for cell, data in handed:
            packed = Packed.of(data) if data is not None else None
            cell.run_key = digest("handed", RUN_RULES, packed.sha if packed else "absent")
            cell.answer, cell.state = (packed.sha if packed else None), ("present" if packed else "absent")
            rows["runs"].append((cell.run_key, OK, HANDED_IN, 0.0, 0.0, 0, cell.answer, cell.state, 1, None, None,
                                 None, 0))
            rows["blobs"].append(packed)
            self.fresh.add(("run", cell.run_key))
        if handed:
            self._put(rows)
        for cell, _ in handed:
            self._to_check(cell, OK)

    def _to_compile(self, key, path, problem, cells):
        row = self._row("compile", key)
        again = row is not None and any(self._again(cell.name, "compile", key, row) for cell in cells)
        usable = row is not None and (row[0] != OK or os.path.isfile(self.store.program_path(row[3])))
        if usable and (("compile", key) in self.fresh or (not again and row[0] != JUDGE_ERROR)):
            self._compiled(cells, row[0], row[3])
            return
        work = (compile_source, (self.sandbox, path, problem.kind, problem.graders_for(language_of(path)),
                                 self.store.programs))
        for cell in cells:
            self.schedule.wait("compile", key, cell, work)

    def _compiled(self, cells, verdict, program):
        if verdict != OK:
            for cell in cells:
                self._resolve_from_store(cell)
            return
        for cell in cells:
            cell.program, cell.program_path = program, self.store.program_path(program)
        self._to_runs(cells)

    def _to_runs(self, cells):
        """A program's cells to run, where the store does not hold their runs
        (read in one query: the store's lookups cost more than its rows)."""
        for cell in cells:
            cell.run_key = self._run_key(cell)
        self._read_runs([cell.run_key for cell in cells])
        for cell in cells:
            self._to_run(cell)

    def _to_run(self, cell):
        row = self._row("run", cell.run_key)
        if ("run", cell.run_key) not in self.fresh and (
                row is None or row[0] == JUDGE_ERROR or self._again(cell.name, "run", cell.run_key, row) or
                not _holds(row, self.limits_of(cell.problem))):
            p = cell.problem
            self.schedule.wait("run", cell.run_key, cell, (run_and_check, (
                self.sandbox, self.kit_bin, p, cell.d, cell.name, cell.program_path, cell.language, self.limits_of(p),
                self.checker_seconds, self.checkers.get(p.name))), group=cell.program)
            return
        cell.answer, cell.state = row[5], row[6]
        self._to_check(cell, row[0])

    def _to_check(self, cell, run_verdict):
        if run_verdict != OK:
            return self._resolve_from_store(cell)
        key = (self.check_keys[cell.problem.name, cell.d], cell.answer, cell.state)
        row = self._row("check", *key)
        if row is not None and (("check", key) in self.fresh or (
                (row[0] is not None or row[2] is not None) and not self._again(cell.name, "check", key, row))):
            return self._resolve_from_store(cell)
        answer = self.store.blob(cell.answer) if cell.answer else None
        self.schedule.wait("check", key, cell, (check_stored, (self.sandbox, self.kit_bin, cell.problem, cell.d, cell.name,
                                                       answer, self.checker_seconds,
                                                       self.checkers.get(cell.problem.name))))

    def _resolve_from_store(self, cell):
        self._resolve(cell, self.result_of(cell))

    def _resolve(self, cell, result):
        self.results[(cell.name, cell.problem.name, cell.d)] = result
        self.done(cell.name, cell.problem.name, cell.d, result)

    # Executing: tasks to the slots, their outcomes into the store.

    def finished(self, ended):
        """The tasks that ended together, [(slot, task, outcome)]: their rows in
        one commit, then what follows from them."""
        rows = _no_rows()
        self._flushed(rows)
        then = []
        for slot, task, outcome in ended:
            if isinstance(outcome, WorkerFault):
                outcome = _faulted(task.kind, outcome.why, slot)
            self.fresh.add(("run" if task.kind == "repeat" else task.kind, task.key))
            if task.kind == "compile":
                row = (task.key, outcome["verdict"], outcome["detail"],
                       outcome["messages"].sha if outcome["messages"] else None, outcome["program"])
                if outcome["program"]:
                    self._flush(row, outcome["messages"])
                else:
                    rows["compiles"].append(row)
                    rows["blobs"].append(outcome["messages"])
                then.append((self._compiled, self.schedule.done("compile", task.key), outcome["verdict"],
                             outcome["program"]))
            elif task.kind == "check":
                key, answer, state = task.key
                rows["checks"].append((key, answer, state) + tuple(outcome))
                for cell in self.schedule.done("check", task.key):
                    then.append((self._resolve_from_store, cell))
            else:
                self.run_count += 1
                problem = self.schedule.waiters("run", task.key)[0].problem
                if outcome["run"].verdict == TIME_LIMIT:
                    self.schedule.hurry("run", task.group)
                if task.kind == "run" and self._near_limit(outcome["run"], problem):
                    self.schedule.repeat(task, slot, outcome)
                    continue
                tries, other = 1, None
                if task.kind == "repeat":
                    first, outcome, tries, other = self._faster(task.first, outcome)
                self._run_rows(rows, task.key, outcome, tries, other)
                answer = outcome["answer"].sha if outcome["answer"] else None
                for cell in self.schedule.done("run", task.key):
                    cell.answer, cell.state = answer, outcome["state"]
                    then.append((self._to_check, cell, outcome["run"].verdict))
        self._put(rows)
        for follow, *args in then:
            follow(*args)

    def _flush(self, row, messages):
        """A compile's row kept back until its program is on disk; its runs need
        not wait, and read it back meanwhile."""
        if self._flusher is None:
            self._flusher = ThreadPoolExecutor(max_workers=4)
        future = self._flusher.submit(flush_file, self.store.program_path(row[4]))
        self._flushing.append((future, row, messages))
        self._written[("compile", (row[0],))] = row[1:] + (time.time(),)

    def _flushed(self, rows, wait=False):
        """Into rows, the compiles whose programs are on disk (all, once they are: wait)."""
        still = []
        for future, row, messages in self._flushing:
            if wait or future.done():
                future.result()  # a program that cannot be flushed: the grader's own error
                rows["compiles"].append(row)
                rows["blobs"].append(messages)
            else:
                still.append((future, row, messages))
        self._flushing = still

    def settle(self):
        """The compiles still kept back stored, once their programs are on disk,
        and everything stored committed: at the end of the work, however it ended."""
        rows = _no_rows()
        self._flushed(rows, wait=True)
        if rows["compiles"]:
            self._put(rows)
        if self._flusher is not None:
            self._flusher.shutdown()
            self._flusher = None
        self.store.drain()

    def _near_limit(self, run, problem):
        """Whether a run's time verdict is in doubt: it ended near its limit, or
        past it but inside the margin, where the machine's noise could decide.
        One stopped at the margin's end, or by the wall clock, is a clear time
        limit."""
        limits = self.limits_of(problem)
        if run.verdict == OK:
            return run.cpu >= NEAR_LIMIT * limits.time
        return run.verdict == TIME_LIMIT and not run.detail and run.cpu < limits.time + limits.margin

    @staticmethod
    def _faster(first, second):
        """Of a run and its repeat, the one that counts, and how many tries were made."""
        usable = [o for o in (first, second) if o["run"].verdict != JUDGE_ERROR]
        if len(usable) < 2:
            return first, (usable or [second])[0], 1, None
        ranked = sorted(usable, key=lambda o: (o["run"].verdict == TIME_LIMIT, o["run"].cpu))
        return first, ranked[0], 2, ranked[1]["run"].cpu

    def _run_rows(self, rows, key, outcome, tries, other):
        run, answer = outcome["run"], outcome["answer"]
        if outcome["check"] is not None:
            points, message, accepted = outcome["check"]
            cell = self.schedule.waiters("run", key)[0]  # the one whose test was checked
            check_key = self.check_keys[cell.problem.name, cell.d]
            rows["checks"].append((check_key, answer.sha if answer else None, outcome["state"], points, message,
                                   accepted))
            self.fresh.add(("check", (check_key, answer.sha if answer else None, outcome["state"])))
        limits = self.limits_of(self.schedule.waiters("run", key)[0].problem)
        rows["runs"].append((key, run.verdict, run.detail, run.cpu, run.wall, run.memory_kb,
                             answer.sha if answer else None, outcome["state"], tries, other, limits.time,
                             limits.memory, int(run.refused)))
        rows["blobs"].append(answer)

    # Results, as the store holds them.

    def result_of(self, cell):
        if cell.compile_key is not None:
            row = self._row("compile", cell.compile_key)
            if row is None or row[0] == JUDGE_ERROR:
                return _not_graded(row[1] if row else "not compiled")
            if row[0] != OK:
                return Result(0, COMPILE_ERROR + (f" ({row[1]})" if row[1] else ""), Run(COMPILE_ERROR))
        row = self._row("run", cell.run_key)
        if row is None or row[0] == JUDGE_ERROR:
            return _not_graded(row[1] if row else "not run")
        verdict, detail, cpu, wall, memory_kb, answer, state, tries, other = row[:9]
        run = Run(verdict, detail, cpu, wall, memory_kb, {cell.problem.output: state})
        if verdict != OK:
            return Result(0, run.describe(), run, tries, other)
        check_row = self._row("check", self.check_keys[cell.problem.name, cell.d], answer, state)
        if check_row is None or (check_row[0] is None and check_row[2] is None):
            return _not_graded(check_row[1] if check_row else "not checked")
        points, message, accepted, _ = check_row
        if state in ("link", "special"):
            message += f" ({cell.problem.output or 'its standard output'} was not a regular file of the run)"
        # The points come from the outcomes of all the problem's tests, when all are in (score_of()).
        return Result(points or 0, message, run, tries, other, outcome=(bool(accepted), points))

    def score_of(self, name):
        """The points of each of a contestant's tests, once all are graded: from
        the outcomes of all its problem's tests by the problem's score type (a
        group counts as a whole)."""
        for p in self.contest.problems:
            cells = {d: self.results[(name, p.name, d)] for d in p.tests}
            for d, points in test_points(p.score, cells).items():
                cells[d].points = points

    def compiler_messages(self, contestant, problem):
        """The compiler's messages on what this contestant handed in for problem, if it was compiled."""
        entry = contestant.entries.get(problem.name)
        if entry is None or entry.kind != "source":
            return None
        row = self._row("compile", self.compile_keys[(contestant.name, problem.name)])
        if row is None or not row[2]:
            return None
        # Asked for twice (written ahead, then at the end): read once.
        if row[2] not in self._messages:
            self._messages[row[2]] = self.store.blob(row[2])
        return self._messages[row[2]]

    def standing(self):
        """The rows of `standing` for this grading's cells, and the test files to keep."""
        rows, blobs = [], []
        entries = {c.name: c.entries for c in self.contestants}
        for cell in self.plan_.cells:
            p = cell.problem
            entry = entries[cell.name].get(p.name)
            rows.append((cell.name, p.name, cell.d, cell.compile_key, cell.run_key,
                         self.check_keys[p.name, cell.d], self.inputs[p.name, cell.d],
                         self.references[p.name, cell.d], p.input, p.output,
                         entry.file_name if entry and entry.kind != "absent" else ""))
        for p in self.contest.problems:
            for d in p.tests:
                for sha, path in ((self.inputs[p.name, d], p.test_input(d)), (self.references[p.name, d],
                                                                              p.reference(d))):
                    if not self.store.has_blob(sha):
                        with open(path, "rb") as f:
                            blobs.append(Packed.of(f.read()))
        return rows, blobs


class _Tools(dict):
    """What decides a build and a run, by (language, judge): the tools' bytes
    and versions and the judge's commands; each found when first asked for
    (a JVM's version takes a while to say)."""

    def __init__(self, limits, confined):
        super().__init__()
        self.limits, self.confined = limits, confined

    def __missing__(self, key):
        language, kind = key
        row = LANGUAGES[language]
        self[key] = digest(*version_of(language, kind), row.build(kind, ["source"], compile_limits(language), "Main"),
                           row.run(kind, "program", self.limits), compile_limits(language), self.confined)
        return self[key]


def _no_rows():
    """What one commit of the store takes (Store.put's arguments), none yet."""
    return {"compiles": [], "runs": [], "checks": [], "blobs": []}


def _holds(row, limits):
    """Whether a stored run gives the verdict it would give under these limits:
    it ran under them; or, under others, it ended well clear of these (a run
    within them by more than the doubt, a time limit past this margin's end,
    a memory limit at or above this limit). A run handed in holds whatever.
    One that was refused memory holds only under its own memory limit (where
    the store does not say, as in an older one, it may have been)."""
    verdict, detail, cpu, wall, memory_kb = row[:5]
    time, memory, refused = row[9:12]
    if detail == HANDED_IN or (time, memory) == (limits.time, limits.memory):
        return True
    may_be_refused = refused is None or bool(refused)
    if time is None or (may_be_refused and memory != limits.memory):
        return False
    past_memory = limits.memory and memory_kb * 1024 >= NEAR_LIMIT * limits.memory * (1 << 20)
    if verdict == TIME_LIMIT:
        # Stopped at its margin or ran past it: it used at least cpu, which this limit's margin does not reach.
        if detail:  # the wall clock, or the grader, stopped it: its CPU time tells nothing
            return limits.time <= time and not past_memory
        return cpu >= limits.time + limits.margin and not past_memory
    if verdict == MEMORY_LIMIT:
        return bool(memory) and limits.memory and limits.memory <= memory and cpu < NEAR_LIMIT * limits.time
    # Ended by itself (well, or crashed): the same where it stays clear of the new limits, and where a raised
    # memory limit cannot change what a refusal near the old one did.
    near_old_memory = memory and memory_kb * 1024 >= NEAR_LIMIT * memory * (1 << 20)
    return (cpu < NEAR_LIMIT * limits.time and wall < NEAR_LIMIT * limits.wall and not past_memory and
            not (near_old_memory and (not limits.memory or limits.memory > memory)))


def _faulted(kind, why, slot):
    """The outcome of a task of this kind that failed in its worker."""
    why = "the grader failed: " + why
    if kind == "compile":
        return {"verdict": JUDGE_ERROR, "detail": why, "messages": None, "program": None}
    if kind == "check":
        return None, why
    return {"run": Run(JUDGE_ERROR, why), "state": "absent", "answer": None, "check": None, "slot": slot}


def _not_graded(why):
    return Result(None, f"not graded: {why}", Run(JUDGE_ERROR, why))


def _handed_answer(folder, name, limit):
    """The bytes of the answer a contestant handed in as this file of its
    folder, or None where there is none: a link or anything but a regular file
    is none (as CMS takes it), and so is one past the output limit."""
    # Folder by folder, none of them a link: a name may be a path (a Kattis test's, secret/1.out).
    *folders, last = name.split("/")
    opened = []
    try:
        at = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        opened.append(at)
        for part in folders:
            at = os.open(part, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=at)
            opened.append(at)
        fd = os.open(last, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, dir_fd=at)
    except OSError:
        return None
    finally:
        for each in opened:
            os.close(each)
    info = os.fstat(fd)
    if not stat.S_ISREG(info.st_mode) or info.st_size > limit:  # a folder, a FIFO, a device: none
        os.close(fd)
        return None
    with os.fdopen(fd, "rb") as f:
        return f.read(limit + 1)[:limit]


def _bytes_of(path):
    with open(path, "rb") as f:
        return f.read()
