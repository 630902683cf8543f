"""Grading: each contestant's program on each test, then the kit's checker.

Sources are compiled first, in the sandbox like every run. The solver runs in
the sandbox; its answer comes out only as a regular file of its run. The
checker then runs in a folder made after the solver has ended, holding fresh
copies of the test's input and reference beside that answer and an empty score
file; its points are taken only when its console report and the one line it
added to the score file agree.
"""

import ctypes
import multiprocessing
import os
import re
import shutil
import signal
import subprocess
import tempfile
from concurrent.futures import ProcessPoolExecutor, as_completed
from dataclasses import dataclass

from .sandbox import PR_SET_PDEATHSIG, Limits, Run

CHECKER_SECONDS = 60
# The compilers, their fixed flags, and their limits.
COMPILERS = {
    ".c": ["/usr/bin/gcc", "-std=gnu11"],
    ".cpp": ["/usr/bin/g++", "-std=gnu++17"],
}
COMPILE_FLAGS = ["-O2", "-static", "-o", "program"]  # then the source, then -lm
COMPILE_LIMITS = Limits(time=30, memory=1024, output=64, processes=16)
COMPILER_MESSAGES = "compilator.txt"


class GradingError(Exception):
    pass


@dataclass
class Result:
    points: int
    verdict: str      # the checker's message, or what stopped the run
    run: Run          # the sandbox's Run; "not handed in" or "compile error" when none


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


_REPORT = re.compile(r"TESTUL \S --> ([0-5]) (.*)")


def check(kit_bin, problem, d, name, answer):
    """The kit's checker on one answer (None: absent): (points, message)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-check-") as folder:
        shutil.copyfile(problem.test_input(d), os.path.join(folder, problem.input))
        shutil.copyfile(problem.reference(d), os.path.join(folder, d + ".OK"))
        if answer is not None:
            shutil.copyfile(answer, os.path.join(folder, problem.output))
        result = subprocess.run([kit_program(kit_bin, problem.checker), d, name], cwd=folder,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=CHECKER_SECONDS)
        console = result.stdout.decode("latin-1").splitlines()
        report = _REPORT.fullmatch(console[1]) if len(console) == 2 else None
        score_path = os.path.join(folder, "PUNCTAJ.TXT")
        score = b""
        if os.path.isfile(score_path):
            with open(score_path, "rb") as f:
                score = f.read()
        if result.returncode != 0 or report is None or score != report.group(1).encode() + b"\r\n":
            raise GradingError(f"the checker failed on test {d} of {problem.name} for {name}: "
                               + (console[-1] if console else f"status {result.returncode}"))
        return int(report.group(1)), report.group(2)


def compile_source(sandbox, source, program, messages, slot):
    """Compiles a contestant's source to `program`, the compiler's messages to
    `messages`; the Run, ok when a program came out."""
    suffix = os.path.splitext(source)[1]
    name = "sursa" + suffix
    args = COMPILERS[suffix][1:] + COMPILE_FLAGS + [name, "-lm"]
    run = sandbox.run(COMPILERS[suffix][0], {name: source},
                      {"program": program, COMPILER_MESSAGES: messages}, COMPILE_LIMITS, slot,
                      args=args, stderr=COMPILER_MESSAGES)
    if run.verdict == "ok" and run.collected.get("program") != "present":
        run.verdict, run.detail = "crashed", "no program"
    if run.verdict == "ok":
        os.chmod(program, 0o755)
    return run


def grade_run(sandbox, kit_bin, problem, name, program, d, limits, slot):
    with tempfile.TemporaryDirectory(prefix="evalueaza-answer-") as scratch:
        answer = os.path.join(scratch, "answer")
        run = sandbox.run(program, {problem.input: problem.test_input(d)}, {problem.output: answer}, limits, slot)
        if run.verdict != "ok":
            return Result(0, run.describe(), run)
        state = run.collected.get(problem.output, "absent")
        points, message = check(kit_bin, problem, d, name, answer if state == "present" else None)
        if state in ("link", "special"):
            message += f" ({problem.output} was not a regular file of the run)"
        return Result(points, message, run)


# Each worker process of the pool owns one slot (and so, as root, one sandbox
# user) for its whole life. Processes, not threads: the grader's own work for
# a run (starting processes, copying files) then runs on every core.
_slot = None


def _take_slot(slots, grader):
    global _slot
    # A worker, and with it its sandboxes, dies with the grader.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != grader:
        os._exit(1)
    _slot = slots.get()


def _in_slot(work, *args):
    return work(*args, _slot)


def _compile_entry(sandbox, source, program, messages, slot):
    run = compile_source(sandbox, source, program, messages, slot)
    return program if run.verdict == "ok" else run


def grade_all(sandbox, kit_bin, contest, contestants, limits, jobs, results_dir, done):
    """Every contestant on every test of every problem, jobs at a time.

    Returns {(name, problem, d): Result}; done(name, problem, d, result) is
    called as each ends. Sources are compiled first; the compiler's messages go
    to results_dir/<name>/<problem>.compilator.txt. Runs are independent and
    use no shared file, so the results do not depend on the order they end in.
    """
    context = multiprocessing.get_context("spawn")
    slots = context.Queue()
    for slot in range(jobs):
        slots.put(slot)
    results = {}
    with tempfile.TemporaryDirectory(prefix="evalueaza-programs-") as programs, \
            ProcessPoolExecutor(max_workers=jobs, mp_context=context, initializer=_take_slot,
                                initargs=(slots, os.getpid())) as pool:
        # What each contestant runs for each problem: a path, or the Result every test gets.
        to_run, compiles = {}, {}
        for c in contestants:
            for p in contest.problems:
                entry = c.entries.get(p.name)
                if entry is None or entry.kind == "absent":
                    to_run[(c.name, p.name)] = Result(0, "not handed in", Run("not handed in"))
                elif entry.kind == "program":
                    to_run[(c.name, p.name)] = entry.path
                else:
                    own = os.path.join(results_dir, c.name)
                    os.makedirs(own, exist_ok=True)
                    compiles[(c.name, p.name)] = pool.submit(
                        _in_slot, _compile_entry, sandbox, entry.path, os.path.join(programs, f"{c.name}.{p.name}"),
                        os.path.join(own, f"{p.name}.{COMPILER_MESSAGES}"))
        for key, future in compiles.items():
            outcome = future.result()
            to_run[key] = outcome if isinstance(outcome, str) else Result(
                0, "compile error" + (f" ({outcome.describe()})" if outcome.verdict != "crashed" else ""),
                Run("compile error"))

        pending = {}
        for c in contestants:
            for p in contest.problems:
                for d in p.tests:
                    program = to_run[(c.name, p.name)]
                    if isinstance(program, Result):
                        results[(c.name, p.name, d)] = program
                        done(c.name, p.name, d, program)
                    else:
                        future = pool.submit(_in_slot, grade_run, sandbox, kit_bin, p, c.name, program, d, limits)
                        pending[future] = (c.name, p.name, d)
        for future in as_completed(pending):
            results[pending[future]] = future.result()
            done(*pending[future], results[pending[future]])
    return results
