"""Grading: each contestant's program on each test, then the kit's checker.

The solver runs in the sandbox; its answer comes out only as a regular file of
its run. The checker then runs in a folder made after the solver has ended,
holding fresh copies of the test's input and reference beside that answer and
an empty score file; its points are taken only when its console report and the
one line it added to the score file agree.
"""

import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

CHECKER_SECONDS = 60


class GradingError(Exception):
    pass


@dataclass
class Result:
    points: int
    verdict: str      # the checker's message, or what stopped the run
    run: object       # the sandbox's Run


def kit_program(kit_bin, name):
    path = os.path.join(kit_bin, name)
    if not os.access(path, os.X_OK):
        raise GradingError(f"{path} not found: build the kit first (make)")
    return path


def make_references(kit_bin, problem, say):
    """Each test's <d>.OK, by the kit's own solver (trusted: it runs unconfined)."""
    solver = kit_program(kit_bin, problem.name)
    for d in problem.tests:
        with tempfile.TemporaryDirectory(prefix="evalueaza-ref-") as scratch:
            shutil.copyfile(problem.test_input(d), os.path.join(scratch, problem.input))
            if subprocess.run([solver], cwd=scratch).returncode != 0:
                raise GradingError(f"{problem.name} failed on test {d}")
            shutil.copyfile(os.path.join(scratch, problem.output), problem.reference(d))
        say(f"test {d}: {d}.OK written")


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
            raise GradingError(f"the checker failed on test {d} of {name}: "
                               + (console[-1] if console else f"status {result.returncode}"))
        return int(report.group(1)), report.group(2)


def grade_run(sandbox, kit_bin, problem, contestant, d, limits, slot):
    with tempfile.TemporaryDirectory(prefix="evalueaza-answer-") as scratch:
        answer = os.path.join(scratch, "answer")
        run = sandbox.run(contestant.program, {problem.input: problem.test_input(d)},
                          {problem.output: answer}, limits, slot)
        if run.verdict != "ok":
            return Result(0, run.describe(), run)
        state = run.collected.get(problem.output, "absent")
        points, message = check(kit_bin, problem, d, contestant.name,
                                answer if state == "present" else None)
        if state in ("link", "special"):
            message += f" ({problem.output} was not a regular file of the run)"
        return Result(points, message, run)


def grade_all(sandbox, kit_bin, problem, contestants, limits, jobs, done):
    """Every contestant on every test, jobs runs at a time.

    Returns {(name, d): Result}; done(name, d, result) is called as each run
    ends. Runs are independent and use no shared file, so the results do not
    depend on the order in which they end.
    """
    slots = queue.Queue()
    for slot in range(jobs):
        slots.put(slot)
    results, lock = {}, threading.Lock()

    def one(contestant, d):
        slot = slots.get()
        try:
            result = grade_run(sandbox, kit_bin, problem, contestant, d, limits, slot)
        finally:
            slots.put(slot)
        with lock:
            results[(contestant.name, d)] = result
            done(contestant.name, d, result)

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(one, c, d) for c in contestants for d in problem.tests]
        for future in futures:
            future.result()
    return results
