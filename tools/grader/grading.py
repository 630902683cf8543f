"""Grading: each contestant's program on each test, then the kit's checker.

Sources are compiled first, in the sandbox like every run. The solver runs in
the sandbox; its answer comes out only as a regular file of its run. The
checker then runs in a folder made after the solver has ended, holding fresh
copies of the test's input and reference beside that answer and an empty score
file; its points are taken only when its console report and the one line it
added to the score file agree.

What is done is planned from the results store (store.py): a compile, run or
check whose key is stored is not done again, and each one done is stored as
it ends. A run at its time limit or near it is run once more, in another slot
where there is one, and the faster of the two counts. A fault of the grader's
own (a sandbox that did not start, a checker that failed) leaves its test not
graded: stored as such, shown as such, and tried again by the next grading.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from collections import deque
from dataclasses import dataclass, field, replace

from . import layout
from .kinds import cms, kattis
from .report import number
from .kinds.common import CheckerFailed, compile_checker
from .sandbox import JUDGE_ERROR, OK, TIME_LIMIT, Limits, Run
from .slots import WorkerFault
from .store import Packed, digest, file_digest

CHECKER_SECONDS = 60
# The compilers of each language (layout.LANGUAGES), their fixed flags, and their limits.
COMPILERS = {
    "c": ["/usr/bin/gcc", "-std=gnu11"],
    "c++": ["/usr/bin/g++", "-std=gnu++17"],
}
COMPILE_FLAGS = ["-O2", "-static", "-o", "program"]  # then the source, its language named, then -lm
COMPILE_LIMITS = Limits(time=30, memory=1024, output=64, processes=16)
COMPILER_MESSAGES = "compilator.txt"
# Raised whenever a change of the grader's own changes what a stored result of
# that kind would be, so that none of the old ones is taken.
COMPILE_RULES, RUN_RULES, CHECK_RULES = 2, 2, 2
# A run that used this share of its time limit, or ended at it, is run again.
NEAR_LIMIT = 0.9
NOT_HANDED_IN, COMPILE_ERROR, TWO_FILES = "not handed in", "compile error", "two files handed in"


class GradingError(Exception):
    pass


class CheckerFault(Exception):
    """The kit's checker gave no verdict: the grader's fault, not the answer's."""


@dataclass
class Result:
    points: object    # int, or None for a test not graded
    verdict: str      # the checker's message, or what stopped the run
    run: Run          # the sandbox's Run; NOT_HANDED_IN, COMPILE_ERROR or JUDGE_ERROR when none
    tries: int = 1    # 2: run again near its time limit, the faster counted
    other_cpu: float = None  # the other try's CPU seconds
    outcome: tuple = None    # another kind's check: (accepted, its score or outcome), before scoring

    @property
    def graded(self):
        return self.points is not None


def kit_program(kit_bin, name):
    path = os.path.join(kit_bin, name)
    if not os.access(path, os.X_OK):
        raise GradingError(f"{path} not found: build the kit first (make)")
    return path


def reference_answer(kit_bin, problem, d):
    """The kit's own solver's answer to test d (trusted: it runs unconfined)."""
    solver = kit_program(kit_bin, problem.name)
    with tempfile.TemporaryDirectory(prefix="evalueaza-ref-") as scratch:
        shutil.copyfile(problem.test_input(d), os.path.join(scratch, problem.input))
        if subprocess.run([solver], cwd=scratch).returncode != 0:
            raise GradingError(f"{problem.name} failed on test {d}")
        with open(os.path.join(scratch, problem.output), "rb") as f:
            return f.read()


def make_references(kit_bin, problem, say):
    """Each test's <d>.OK, by the kit's own solver."""
    for d in problem.tests:
        answer = reference_answer(kit_bin, problem, d)
        with open(problem.reference(d), "wb") as f:
            f.write(answer)
        say(f"{problem.reference(d)} written")


# What each of the following runs in a worker returns: plain data for the one
# process that writes the store.

_REPORT = re.compile(r"TESTUL \S --> ([0-5]) (.*)")
_LONE_LF = re.compile(rb"(?<!\r)\n")


def _as_dos_text(source, destination):
    """The answer as the kit's checkers read text: a program on this platform
    ends its lines with LF where theirs wrote CR LF, and means the same."""
    with open(source, "rb") as f:
        data = f.read()
    with open(destination, "wb") as f:
        f.write(_LONE_LF.sub(b"\r\n", data))


def check(kit_bin, problem, d, name, answer, seconds=CHECKER_SECONDS):
    """The kit's checker on one answer (None: absent): (points, message)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-check-") as folder:
        shutil.copyfile(problem.test_input(d), os.path.join(folder, problem.input))
        shutil.copyfile(problem.reference(d), os.path.join(folder, d + ".OK"))
        if answer is not None:
            _as_dos_text(answer, os.path.join(folder, problem.output))
        # A session of its own: the terminal's Ctrl-C is the grader's to handle,
        # and a checker past its time is ended with all it started.
        process = subprocess.Popen([kit_program(kit_bin, problem.checker), d, name], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        try:
            out, _ = process.communicate(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise CheckerFault(f"the checker ran past {seconds:g} s") from None
        finally:
            if process.returncode is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()
        console = out.decode("latin-1").splitlines()
        report = _REPORT.fullmatch(console[1]) if len(console) == 2 else None
        score_path = os.path.join(folder, "PUNCTAJ.TXT")
        score = b""
        if os.path.isfile(score_path):
            with open(score_path, "rb") as f:
                score = f.read()
        if process.returncode != 0 or report is None or score != report.group(1).encode() + b"\r\n":
            raise CheckerFault("the checker failed: " + (
                console[-1] if console and process.returncode >= 0 else
                f"signal {-process.returncode}" if process.returncode < 0 else f"status {process.returncode}"))
        return int(report.group(1)), report.group(2)


def compile_source(sandbox, source, programs, slot):
    """A contestant's source compiled into the folder programs, as a file named
    by its digest: {verdict, detail, messages (Packed), program (its digest)}.
    The compiler sees the file under the contestant's own name, which its
    messages then name; its language is said, whatever the name's case."""
    language = layout.language_of(source)
    compiler = COMPILERS[language][0]
    if not os.access(compiler, os.X_OK):
        return {"verdict": JUDGE_ERROR, "detail": f"the compiler {compiler} cannot be run", "messages": None,
                "program": None}
    name = os.path.basename(source)
    args = COMPILERS[language][1:] + COMPILE_FLAGS + ["-x", language, name, "-x", "none", "-lm"]
    with tempfile.TemporaryDirectory(prefix="evalueaza-compile-") as scratch:
        program, messages = os.path.join(scratch, "program"), os.path.join(scratch, COMPILER_MESSAGES)
        run = sandbox.run(compiler, {name: source}, {"program": program, COMPILER_MESSAGES: messages},
                          COMPILE_LIMITS, slot, args=args, stderr=COMPILER_MESSAGES)
        with open(messages, "rb") as f:
            packed_messages = Packed.of(f.read())
        if run.verdict == JUDGE_ERROR:
            return {"verdict": JUDGE_ERROR, "detail": run.detail, "messages": None, "program": None}
        if run.verdict != OK or run.collected.get("program") != "present":
            detail = run.describe() if run.verdict not in (OK, "crashed") else ""
            return {"verdict": COMPILE_ERROR, "detail": detail, "messages": packed_messages, "program": None}
        sha = file_digest(program)
        os.chmod(program, 0o755)
        part = os.path.join(programs, f".{sha}.{slot}.part")
        shutil.move(program, part)
        os.replace(part, os.path.join(programs, sha))
        return {"verdict": OK, "detail": "", "messages": packed_messages, "program": sha}


# The answers this worker has handed to the grader's main process: most
# contestants' answers are the same few, and each is sent once.
_sent = set()


def _read_answer(path, state):
    if state != "present":
        return None
    with open(path, "rb") as f:
        answer = Packed.of(f.read(), _sent)
    _sent.add(answer.sha)
    return answer


def _checked(sandbox, kit_bin, problem, d, name, answer_path, checker_seconds, checker, slot):
    """The check of one answer by the problem's checker: (points, message,
    accepted), points None for a fault of the checker's. The kit's checkers
    give 0 to 5 points, a CMS task's checker an outcome from 0 to 1, a Kattis
    validator its verdict (accepted) and maybe a score."""
    try:
        if problem.kind == "kit":
            return check(kit_bin, problem, d, name, answer_path, checker_seconds) + (None,)
        if problem.kind == "cms":
            return cms.check(problem.judged, sandbox, slot, problem.test_input(d), problem.reference(d), answer_path,
                             checker_seconds) + (None,)
        (accepted, score), message = kattis.check(problem.judged, checker, sandbox, slot, d, problem.test_input(d),
                                                  problem.reference(d), answer_path, checker_seconds)
        return score, message, accepted
    except (CheckerFault, CheckerFailed) as fault:
        return None, str(fault), None


def run_and_check(sandbox, kit_bin, problem, d, name, program, limits, checker_seconds, checker, slot):
    """One run, and the check of its answer when it ended well:
    {run, state, answer (Packed or None), check ((points, message, accepted) or None), slot}.
    A problem on standard streams reads its input as "input" and writes "output"."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-answer-") as scratch:
        answer = os.path.join(scratch, "answer")
        streams = {}
        if not problem.input:
            streams["stdin"] = "input"
        if not problem.output:
            streams["stdout"] = "output"
        run = sandbox.run(program, {problem.input or "input": problem.test_input(d)},
                          {problem.output or "output": answer}, limits, slot, **streams)
        state = run.collected.get(problem.output or "output", "absent")
        outcome = {"run": run, "state": state, "answer": None, "check": None, "slot": slot}
        if run.verdict == JUDGE_ERROR:
            return outcome
        outcome["answer"] = _read_answer(answer, state)
        if run.verdict == OK:
            outcome["check"] = _checked(sandbox, kit_bin, problem, d, name, answer if state == "present" else None,
                                        checker_seconds, checker, slot)
        return outcome


def check_stored(sandbox, kit_bin, problem, d, name, answer, checker_seconds, checker, slot):
    """The check of an answer kept in the store (bytes, or None: absent)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-check-answer-") as scratch:
        path = None
        if answer is not None:
            path = os.path.join(scratch, "answer")
            with open(path, "wb") as f:
                f.write(answer)
        return _checked(sandbox, kit_bin, problem, d, name, path, checker_seconds, checker, slot)


# In the main process: what is to be done, and the results from the store.

@dataclass
class _Task:
    kind: str           # "compile", "run", "repeat" or "check"
    key: tuple
    work: tuple         # (function, args) for the worker
    avoid: int = None   # the slot not to use: a repeat's first slot
    first: dict = None  # a repeat's first outcome


@dataclass
class _Cell:
    name: str
    problem: object
    d: str
    compile_key: str = None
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
    """One grading of a contest: plan(), then execute(), then results()."""

    def __init__(self, store, sandbox, kit_bin, contest, contestants, limits, checker_seconds, again, done):
        self.store, self.sandbox, self.kit_bin = store, sandbox, kit_bin
        self.contest, self.contestants, self.limits = contest, contestants, limits
        self.checker_seconds = checker_seconds
        self.again = again          # None: nothing again; an empty set: all; else names
        self.done = done            # done(name, problem, d, result) as each cell gets its result
        self.jobs = 1
        self.queues = {kind: deque() for kind in ("repeat", "compile", "check", "run")}
        self.waiting = {}           # task key -> cells waiting for it
        self.results = {}           # (name, problem, d) -> Result
        self.fresh = set()          # (kind, key) of what this grading stored
        self._read = None
        self._written = {}
        if again is not None:
            self.again_since = store.again_since(" ".join(sorted(again)) or "*")
        self.run_count = 0          # runs done by this grading

    def _again(self, name, kind, key, row):
        """Whether a stored result is to be done again for this contestant: not
        when this grading (or the one --again it goes on from) stored it."""
        return (self.again is not None and (not self.again or name in self.again) and (kind, key) not in self.fresh
                and row[-1] < self.again_since)

    # Keys.

    def _digests(self):
        self.compilers = {}
        for language, (compiler, *flags) in COMPILERS.items():
            built = file_digest(compiler) if os.access(compiler, os.R_OK) else "absent"
            self.compilers[language] = digest(os.path.realpath(compiler), built, *flags, *COMPILE_FLAGS,
                                            COMPILE_LIMITS, self.sandbox.confined)
        self.inputs, self.references, self.check_keys = {}, {}, {}
        self.checkers, self.run_rules = {}, {}
        for p in self.contest.problems:
            checker = self._checker_of(p)
            for d in p.tests:
                self.inputs[p.name, d] = file_digest(p.test_input(d))
                self.references[p.name, d] = file_digest(p.reference(d))
                self.check_keys[p.name, d] = digest("check", CHECK_RULES, p.kind, p.name, d, checker,
                                                    dict(p.judged.flags).get(d, "") if p.kind == "kattis" else "",
                                                    self.inputs[p.name, d], self.references[p.name, d])
            l = self.limits_of(p)
            self.run_rules[p.name] = digest("run", RUN_RULES, l.time, l.wall_factor, l.memory, l.output, l.processes,
                                            l.files, self.sandbox.confined)

    def limits_of(self, problem):
        """The grader's limits, with the problem's own where it has them."""
        judged = problem.judged
        if judged is None:
            return self.limits
        return replace(self.limits, time=judged.time or self.limits.time, memory=judged.memory or self.limits.memory)

    def _checker_of(self, problem):
        """The digest of what checks the problem's answers; a Kattis package's
        validator is built here, once, before any run (kept in the store)."""
        if problem.kind == "kit":
            return file_digest(kit_program(self.kit_bin, problem.checker))
        if problem.kind == "cms":
            return file_digest(problem.judged.checker) if problem.judged.checker else "white diff"
        folder = problem.judged.validator
        if not folder:
            return digest("default validator", problem.judged.validator_flags)
        files = sorted(os.listdir(folder))
        key = digest("checker", COMPILE_RULES, self.compilers["c++"], self.compilers["c"],
                     *[part for name in files if os.path.isfile(os.path.join(folder, name))
                       for part in (name, _bytes_of(os.path.join(folder, name)))])
        row = self.store.compile(key)
        if row is not None and row[0] == OK and os.path.isfile(self.store.program_path(row[3])):
            program = self.store.program_path(row[3])
        else:
            program, why = compile_checker(self.sandbox, folder, self.store.programs, 0)
            self.sandbox_used = True
            if program is None:
                raise GradingError(f"the validator of problem {problem.name} ({folder}) does not compile: {why}")
            self.store.put(compiles=[(key, OK, "", None, os.path.basename(program))])
        self.checkers[problem.name] = program
        return digest(os.path.basename(program), problem.judged.validator_flags)

    def _compile_key(self, source):
        language = layout.language_of(source)
        return digest("compile", COMPILE_RULES, language, self.compilers[language], os.path.basename(source),
                      _bytes_of(source))

    def _run_key(self, cell):
        p = cell.problem
        return digest(self.run_rules[p.name], p.input, p.output, cell.program, self.inputs[p.name, cell.d])

    def _row(self, kind, *key):
        """A row of the store: as this grading wrote it, or read; while
        planning, each read once (nothing is written then)."""
        if kind == "check":  # an absent answer is kept as ""
            key = (key[0], key[1] or "", key[2])
        if (kind, key) in self._written:
            return self._written[(kind, key)]
        if self._read is None:
            return getattr(self.store, kind)(*key)
        if (kind, key) not in self._read:
            self._read[(kind, key)] = getattr(self.store, kind)(*key)
        return self._read[(kind, key)]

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

    def plan(self):
        self._digests()
        self._read = {}
        plan = Plan()
        by_entry = {}
        for c in self.contestants:
            for p in self.contest.problems:
                entry = c.entries.get(p.name)
                cells = [_Cell(c.name, p, d) for d in p.tests]
                plan.cells += cells
                if entry is None or entry.kind == "absent":
                    for cell in cells:
                        self._resolve(cell, Result(0, NOT_HANDED_IN, Run(NOT_HANDED_IN)))
                elif entry.kind == "two":
                    names = ", ".join(os.path.basename(path) for path in entry.paths)
                    for cell in cells:
                        self._resolve(cell, Result(0, f"{TWO_FILES} ({names}): neither is graded", Run(TWO_FILES)))
                elif entry.kind == "program":
                    sha = file_digest(entry.path)
                    for cell in cells:
                        cell.program, cell.program_path = sha, entry.path
                        self._to_run(cell)
                else:
                    key = self._compile_key(entry.path)
                    for cell in cells:
                        cell.compile_key = key
                    by_entry[(c.name, p.name)] = (key, entry.path, cells)
        for key, path, cells in by_entry.values():
            self._to_compile(key, path, cells)
        plan.fixed = sum(1 for r in self.results.values() if r.run.verdict in (NOT_HANDED_IN, TWO_FILES))
        plan.found = len(self.results) - plan.fixed
        self._read = None
        self.plan_ = plan
        return plan

    def _wait(self, kind, key, cell, work):
        """cell waits for the task of this key, made once for all that wait for it."""
        if (kind, key) not in self.waiting:
            self.waiting[(kind, key)] = []
            self.queues[kind].append(_Task(kind, key, work))
        self.waiting[(kind, key)].append(cell)

    def _to_compile(self, key, path, cells):
        row = self._row("compile", key)
        again = row is not None and any(self._again(cell.name, "compile", key, row) for cell in cells)
        usable = row is not None and (row[0] != OK or os.path.isfile(self.store.program_path(row[3])))
        if usable and (("compile", key) in self.fresh or (not again and row[0] != JUDGE_ERROR)):
            self._compiled(cells, row[0], row[3])
            return
        for cell in cells:
            self._wait("compile", key, cell, (compile_source, (self.sandbox, path, self.store.programs)))

    def _compiled(self, cells, verdict, program):
        for cell in cells:
            if verdict == OK:
                cell.program, cell.program_path = program, self.store.program_path(program)
                self._to_run(cell)
            else:
                self._resolve_from_store(cell)

    def _to_run(self, cell):
        cell.run_key = self._run_key(cell)
        row = self._row("run", cell.run_key)
        if ("run", cell.run_key) not in self.fresh and (
                row is None or row[0] == JUDGE_ERROR or self._again(cell.name, "run", cell.run_key, row)):
            p = cell.problem
            self._wait("run", cell.run_key, cell, (run_and_check, (
                self.sandbox, self.kit_bin, p, cell.d, cell.name, cell.program_path, self.limits_of(p),
                self.checker_seconds, self.checkers.get(p.name))))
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
        self._wait("check", key, cell, (check_stored, (self.sandbox, self.kit_bin, cell.problem, cell.d, cell.name,
                                                       answer, self.checker_seconds,
                                                       self.checkers.get(cell.problem.name))))

    def _resolve_from_store(self, cell):
        self._resolve(cell, self.result_of(cell))

    def _resolve(self, cell, result):
        self.results[(cell.name, cell.problem.name, cell.d)] = result
        self.done(cell.name, cell.problem.name, cell.d, result)

    # Executing: tasks to the slots, their outcomes into the store.

    def pending(self):
        return sum(len(q) for q in self.queues.values())

    def next_task(self, idle):
        repeats = self.queues["repeat"]
        for i, task in enumerate(repeats):
            others = idle - {task.avoid}
            if others or self.jobs == 1:
                del repeats[i]
                return min(others or idle), task
        for kind in ("compile", "check", "run"):
            if self.queues[kind]:
                return min(idle), self.queues[kind].popleft()
        return None

    def finished(self, ended):
        """The tasks that ended together, [(slot, task, outcome)]: their rows in
        one commit, then what follows from them."""
        rows = {"compiles": [], "runs": [], "checks": [], "blobs": []}
        then = []
        for slot, task, outcome in ended:
            if isinstance(outcome, WorkerFault):
                outcome = _faulted(task.kind, outcome.why, slot)
            self.fresh.add(("run" if task.kind == "repeat" else task.kind, task.key))
            if task.kind == "compile":
                rows["compiles"].append((task.key, outcome["verdict"], outcome["detail"],
                                         outcome["messages"].sha if outcome["messages"] else None,
                                         outcome["program"]))
                rows["blobs"].append(outcome["messages"])
                then.append((self._compiled, self.waiting.pop(("compile", task.key)), outcome["verdict"],
                             outcome["program"]))
            elif task.kind == "check":
                key, answer, state = task.key
                rows["checks"].append((key, answer, state) + tuple(outcome))
                for cell in self.waiting.pop(("check", task.key)):
                    then.append((self._resolve_from_store, cell))
            else:
                self.run_count += 1
                problem = self.waiting[("run", task.key)][0].problem
                if task.kind == "run" and self._near_limit(outcome["run"], problem):
                    self.queues["repeat"].append(_Task("repeat", task.key, task.work, avoid=slot, first=outcome))
                    continue
                tries, other = 1, None
                if task.kind == "repeat":
                    first, outcome, tries, other = self._faster(task.first, outcome)
                self._run_rows(rows, task.key, outcome, tries, other)
                answer = outcome["answer"].sha if outcome["answer"] else None
                for cell in self.waiting.pop(("run", task.key)):
                    cell.answer, cell.state = answer, outcome["state"]
                    then.append((self._to_check, cell, outcome["run"].verdict))
        self._put(rows)
        for follow, *args in then:
            follow(*args)

    def _near_limit(self, run, problem):
        return run.verdict == TIME_LIMIT or (run.verdict == OK and run.cpu >= NEAR_LIMIT * self.limits_of(problem).time)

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
            cell = self.waiting[("run", key)][0]  # the one whose test was checked
            check_key = self.check_keys[cell.problem.name, cell.d]
            rows["checks"].append((check_key, answer.sha if answer else None, outcome["state"], points, message,
                                   accepted))
            self.fresh.add(("check", (check_key, answer.sha if answer else None, outcome["state"])))
        rows["runs"].append((key, run.verdict, run.detail, run.cpu, run.wall, run.memory_kb,
                             answer.sha if answer else None, outcome["state"], tries, other))
        rows["blobs"].append(answer)

    # Results, as the store holds them.

    def result_of(self, cell):
        store = self.store
        if cell.compile_key is not None:
            row = self._row("compile", cell.compile_key)
            if row is None or row[0] == JUDGE_ERROR:
                return _not_graded(row[1] if row else "not compiled")
            if row[0] != OK:
                return Result(0, COMPILE_ERROR + (f" ({row[1]})" if row[1] else ""), Run(COMPILE_ERROR))
        row = self._row("run", cell.run_key)
        if row is None or row[0] == JUDGE_ERROR:
            return _not_graded(row[1] if row else "not run")
        verdict, detail, cpu, wall, memory_kb, answer, state, tries, other, _ = row
        run = Run(verdict, detail, cpu, wall, memory_kb, {cell.problem.output: state})
        if verdict != OK:
            return Result(0, run.describe(), run, tries, other)
        check_row = self._row("check", self.check_keys[cell.problem.name, cell.d], answer, state)
        if check_row is None or (check_row[0] is None and check_row[2] is None):
            return _not_graded(check_row[1] if check_row else "not checked")
        points, message, accepted, _ = check_row
        if cell.problem.kind == "kit":
            points = int(points)
        else:  # points from the outcomes of all its tests, when all are in
            return Result(points or 0.0, message, run, tries, other, outcome=(bool(accepted), points))
        if state in ("link", "special"):
            message += f" ({cell.problem.output} was not a regular file of the run)"
        return Result(points, message, run, tries, other)

    def score(self):
        """The points of each test of another kind's problems, from the outcomes
        of all its tests (a group counts as a whole); the kit's are the checker's."""
        for c in self.contestants:
            for p in self.contest.problems:
                if p.kind == "kit":
                    continue
                cells = {d: self.results[(c.name, p.name, d)] for d in p.tests}
                if p.kind == "kattis":
                    outcomes = {d: r.outcome or (False, None) for d, r in cells.items()}
                else:
                    outcomes = {d: r.outcome[1] if r.outcome else 0.0 for d, r in cells.items()}
                for d, points in p.judged.points(outcomes).items():
                    if cells[d].graded:
                        cells[d].points = round(points, 6)

    def compiler_messages(self, contestant, problem):
        """The compiler's messages on what this contestant handed in for problem, if it was compiled."""
        entry = contestant.entries.get(problem.name)
        if entry is None or entry.kind != "source":
            return None
        return _compiler_messages_of(self.store, self._compile_key(entry.path))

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
                         ", ".join(os.path.basename(p) for p in entry.paths) if entry and entry.kind == "two" else
                         os.path.basename(entry.path) if entry and entry.kind != "absent" else ""))
        for p in self.contest.problems:
            for d in p.tests:
                for sha, path in ((self.inputs[p.name, d], p.test_input(d)), (self.references[p.name, d],
                                                                              p.reference(d))):
                    if not self.store.has_blob(sha):
                        with open(path, "rb") as f:
                            blobs.append(Packed.of(f.read()))
        return rows, blobs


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


def _bytes_of(path):
    with open(path, "rb") as f:
        return f.read()


def _compiler_messages_of(store, compile_key):
    row = store.compile(compile_key) if compile_key else None
    return store.blob(row[2]) if row is not None and row[2] else None


def shown(store, name, problem, test, row):
    """What `evalueaza show` prints of one stored cell: bytes, the files as they are."""
    compile_key, run_key, check_key, input_sha, reference_sha, input_name, output_name, entry = row
    out = [f"{name}, {problem}, test {test}" + (f" ({entry})" if entry else "")]
    answer = None
    if not entry:
        out.append(f"verdict: {NOT_HANDED_IN}")
    elif not compile_key and not run_key:
        out.append(f"verdict: {TWO_FILES}: neither is graded")
    elif compile_key and (store.compile(compile_key) or (JUDGE_ERROR,))[0] != OK:
        compiled = store.compile(compile_key)
        out.append(f"verdict: {COMPILE_ERROR if compiled and compiled[0] != JUDGE_ERROR else 'not graded'}")
        messages = _compiler_messages_of(store, compile_key)
        if messages:
            out.append("== the compiler's messages")
            out.append(messages.decode("utf-8", "replace").rstrip("\n"))
    else:
        run = store.run(run_key)
        if run is None or run[0] == JUDGE_ERROR:
            out.append("verdict: not graded" + (f" ({run[1]})" if run else ""))
        else:
            verdict, detail, cpu, wall, memory_kb, answer_sha, state, tries, other, _ = run
            checked = store.check(check_key, answer_sha, state) if verdict == OK else None
            if verdict != OK:
                out.append(f"verdict: {verdict}" + (f": {detail}" if detail else ""))
            elif checked is None or checked[0] is None:
                out.append("verdict: not graded" + (f" ({checked[1]})" if checked else ""))
            else:
                out.append(f"verdict: {checked[1]}, " + (f"{number(checked[0])} points" if checked[0] is not None else
                                                         "accepted" if checked[2] else "rejected"))
            note = f"run: {verdict}, {cpu:.3f} s CPU, {wall:.3f} s wall, {memory_kb / 1024:.1f} MB"
            if tries == 2:
                note += f"; run twice near the time limit, the faster counted (the other {other:.3f} s)"
            out.append(note)
            answer = (output_name, state, store.blob(answer_sha) if answer_sha else None)
    text = "\n".join(out).encode() + b"\n"
    for title, data in ((f"the input ({input_name})", store.blob(input_sha)),
                        (f"the reference ({test}.OK)", store.blob(reference_sha))):
        if title.startswith("the reference") and answer is not None:
            name_, state, bytes_ = answer
            text += f"== the answer ({name_}, {state}".encode() + (
                f", {len(bytes_)} bytes)\n".encode() + bytes_ if bytes_ is not None else b")\n")
            if bytes_ and not bytes_.endswith(b"\n"):
                text += b"\n"
        text += f"== {title}\n".encode() + (data if data is not None else b"(not kept)\n")
        if data and not data.endswith(b"\n"):
            text += b"\n"
    return text
