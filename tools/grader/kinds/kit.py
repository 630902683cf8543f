"""The kit's own problems: medii, concurs and banda, each a folder of tests

  <problem>/<d>/<problem>.in    d a digit
  <problem>/<d>/<d>.OK          its reference (evalueaza references makes it)

graded by the kit's checker for the problem: its console report and the one
line it adds to a fresh score file give the test's 0 to 5 points.

The checker runs in a folder made after the solver has ended, holding fresh
copies of the test's input and reference beside that answer and an empty
score file; its points are taken only when its report and the score file
agree."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
from dataclasses import dataclass

from ..scoring import KitPoints
from ..store import file_digest
from ..verdicts import CheckerFailed, GradingError
from .common import Problem

NAME = "kit"
# Each problem: its files and the kit's programs that solve and check it.
PROBLEMS = {
    "medii": ("medii.in", "medii.out", "verificator"),
    "concurs": ("concurs.in", "concurs.out", "verificator_concurs"),
    "banda": ("banda.in", "banda.out", "verificator_banda"),
}


def kit_program(kit_bin, name):
    path = os.path.join(kit_bin, name)
    if not os.access(path, os.X_OK):
        raise GradingError(f"{path} not found: build the kit first (make)")
    return path


def is_own(folder):
    return os.path.basename(os.path.normpath(folder)) in PROBLEMS


def load(name, folder, warn, single=False):
    """The problem, or None where it has no test."""
    input_name, output_name, checker = PROBLEMS[name]
    files = []
    for d in sorted(os.listdir(folder)):
        if len(d) != 1 or not d.isdigit() or not os.path.isdir(os.path.join(folder, d)):
            continue
        if os.path.isfile(os.path.join(folder, d, input_name)):
            files.append((d, os.path.join(folder, d, input_name), os.path.join(folder, d, d + ".OK")))
        else:
            of = "" if single else f" of {name}"
            warn(f"test {d}{of} has no {input_name}: left out")
    if not files:
        return None
    return Problem(name, NAME, folder, input_name, output_name, tuple(files), KitChecker(checker),
                   KitPoints(len(files)), exportable=True, made_references=True)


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
_LONE_LF = re.compile(rb"(?<!\r)\n")


def _as_dos_text(source, destination):
    """The answer as the kit's checkers read text: a program on this platform
    ends its lines with LF where theirs wrote CR LF, and means the same."""
    with open(source, "rb") as f:
        data = f.read()
    with open(destination, "wb") as f:
        f.write(_LONE_LF.sub(b"\r\n", data))


def check(kit_bin, problem, d, name, answer, seconds):
    """The kit's checker on one answer (None: absent): (points, message)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-check-") as folder:
        shutil.copyfile(problem.test_input(d), os.path.join(folder, problem.input))
        shutil.copyfile(problem.reference(d), os.path.join(folder, d + ".OK"))
        if answer is not None:
            _as_dos_text(answer, os.path.join(folder, problem.output))
        # A session of its own: the terminal's Ctrl-C is the grader's to handle,
        # and a checker past its time is ended with all it started.
        process = subprocess.Popen([kit_program(kit_bin, problem.judge.checker), d, name], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        try:
            out, _ = process.communicate(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise CheckerFailed(f"the checker ran past {seconds:g} s") from None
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
            raise CheckerFailed("the checker failed: " + (
                console[-1] if console and process.returncode >= 0 else
                f"signal {-process.returncode}" if process.returncode < 0 else f"status {process.returncode}"))
        return int(report.group(1)), report.group(2)


@dataclass(frozen=True)
class KitChecker:
    checker: str       # the kit's program, in its build's bin folder
    sources = ()       # nothing of the problem's own to build
    called = "checker"

    def key(self, kit_bin, program):
        return file_digest(kit_program(kit_bin, self.checker))

    def test_key(self, d):
        return ""

    def check(self, context, problem, d, answer):
        """(points, message, accepted: all 5 points)."""
        points, message = check(context.kit_bin, problem, d, context.name, answer, context.seconds)
        return points, message, points == 5
