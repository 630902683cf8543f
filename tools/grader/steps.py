"""The grader's steps, as a worker does them: compile a source, run a program
and check its answer, check an answer kept in the store. Each gives back plain
data for the one process that writes the results store.

Sources are compiled in the sandbox like every run. The solver runs in the
sandbox; its answer comes out only as a regular file of its run. The kit's
checker then runs in a folder made after the solver has ended, holding fresh
copies of the test's input and reference beside that answer and an empty
score file; its points are taken only when its console report and the one
line it added to the score file agree. Another kind's checker runs in the
sandbox (kinds/).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile

from . import layout
from .kinds import cms, kattis
from .kinds.common import CheckerFailed
from .sandbox import JUDGE_ERROR, OK, Limits
from .store import Packed, file_digest

CHECKER_SECONDS = 60
# The compilers of each language (layout.LANGUAGES), their fixed flags, and their limits.
COMPILERS = {
    "c": ["/usr/bin/gcc", "-std=gnu11"],
    "c++": ["/usr/bin/g++", "-std=gnu++17"],
}
COMPILE_FLAGS = ["-O2", "-static", "-o", "program"]  # then the source, its language named, then -lm
COMPILE_LIMITS = Limits(time=30, memory=1024, output=64, processes=16)
COMPILER_MESSAGES = "compilator.txt"
NOT_HANDED_IN, COMPILE_ERROR, TWO_FILES = "not handed in", "compile error", "two files handed in"


class GradingError(Exception):
    pass


class CheckerFault(Exception):
    """The kit's checker gave no verdict: the grader's fault, not the answer's."""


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


def _build(sandbox, files, sources, language, programs, slot):
    """The sources among files ({name: host path}, all copied in) compiled in the
    sandbox into one program, kept in the folder programs under its digest:
    (the compiler's Run, its messages, the program's digest or None)."""
    compiler, *flags = COMPILERS[language]
    args = flags + COMPILE_FLAGS + ["-x", language] + sources + ["-x", "none", "-lm"]
    with tempfile.TemporaryDirectory(prefix="evalueaza-compile-") as scratch:
        program, messages = os.path.join(scratch, "program"), os.path.join(scratch, COMPILER_MESSAGES)
        run = sandbox.run(compiler, files, {"program": program, COMPILER_MESSAGES: messages}, COMPILE_LIMITS, slot,
                          args=args, stderr=COMPILER_MESSAGES)
        with open(messages, "rb") as f:
            said = f.read()
        if run.verdict != OK or run.collected.get("program") != "present":
            return run, said, None
        sha = file_digest(program)
        os.chmod(program, 0o755)
        part = os.path.join(programs, f".{sha}.{slot}.part")
        shutil.move(program, part)
        os.replace(part, os.path.join(programs, sha))
        return run, said, sha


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
    run, said, sha = _build(sandbox, {name: source}, [name], language, programs, slot)
    if run.verdict == JUDGE_ERROR:
        return {"verdict": JUDGE_ERROR, "detail": run.detail, "messages": None, "program": None}
    if sha is None:
        detail = run.describe() if run.verdict not in (OK, "crashed") else ""
        return {"verdict": COMPILE_ERROR, "detail": detail, "messages": Packed.of(said), "program": None}
    return {"verdict": OK, "detail": "", "messages": Packed.of(said), "program": sha}


def compile_checker(sandbox, folder, programs, slot):
    """The C or C++ sources of a problem's checker folder (headers beside them)
    built into one program in programs, named by its digest: (its path, None),
    or (None, why it did not build)."""
    files = sorted(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name)))
    sources = [n for n in files if os.path.splitext(n)[1].lower() in layout.LANGUAGES]
    if not sources:
        return None, f"{folder} holds no C or C++ source"
    language = "c" if all(layout.language_of(n) == "c" for n in sources) else "c++"
    run, said, sha = _build(sandbox, {n: os.path.join(folder, n) for n in files}, sources, language, programs, slot)
    if sha is None:
        lines = said.decode("utf-8", "replace").strip().splitlines()
        errors = [line for line in lines if "error" in line] or lines
        return None, (errors[0] if errors else run.describe())
    return os.path.join(programs, sha), None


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
