"""The grader's steps, as a worker does them: compile a source, run a program
and check its answer, check an answer kept in the store. Each gives back plain
data for the one process that writes the results store.

Sources are compiled in the sandbox like every run, with the files the
problem compiles with them (a grader and its headers). The program runs in the
sandbox; its answer comes out only as a regular file of its run. The
problem's judge (kinds/) then checks it.
"""

import os
import shutil
import tempfile
from dataclasses import replace

from . import bundles
from .kinds.common import CheckContext
from .languages import COMPILE_LIMITS, LANGUAGES, compile_limits, java_main, java_public, language_of, runnable
from .store import Packed, file_digest
from .verdicts import COMPILE_ERROR, CRASHED, JUDGE_ERROR, MEMORY_LIMIT, OK, CheckerFailed

CHECKER_SECONDS = 60
COMPILER_MESSAGES = "compilator.txt"


def _build(sandbox, files, sources, language, judge, programs, slot, main=None):
    """The sources among files ({name: host path}, all copied in) built in the
    sandbox into one program, as the judge whose problem it is builds them:
    what _make gives."""
    limits = compile_limits(language)
    compiler, args = LANGUAGES[language].build(judge, sources, limits, main)
    return _make(sandbox, files, (compiler, args), limits, programs, slot)


def _make(sandbox, files, command, limits, programs, slot):
    """A command ((program, args)) run in the sandbox with files ({name: host
    path}, all copied in), to leave "program", which is kept in the folder
    programs under its digest: (the command's Run, its messages, the
    program's digest or None)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-compile-") as scratch:
        program, messages = os.path.join(scratch, "program"), os.path.join(scratch, COMPILER_MESSAGES)
        run = sandbox.run(command[0], files, {"program": program, COMPILER_MESSAGES: messages}, limits, slot,
                          args=command[1], stderr=COMPILER_MESSAGES)
        with open(messages, "rb") as f:
            said = f.read()
        if run.verdict != OK or run.collected.get("program") != "present":
            return run, said, None
        return run, said, _keep(program, programs, slot)


def _keep(program, programs, slot):
    """A program moved into the folder programs under its digest, whole or not
    at all: its digest. Whoever records it in the store flushes it to disk
    first (flush_file), so that after a power cut a name the store holds is
    the whole program; a name it does not hold is compiled again."""
    sha = file_digest(program)
    kept = os.path.join(programs, sha)
    # Already there whole (another contestant's, an earlier grading's): it stays,
    # since the store may name it, and a copy not yet on disk must not take its place.
    if os.path.isfile(kept) and file_digest(kept) == sha:
        return sha
    os.chmod(program, 0o755)
    part = os.path.join(programs, f".{sha}.{slot}.part")
    shutil.move(program, part)
    os.replace(part, kept)
    return sha


def _compile_fault(why):
    return {"verdict": JUDGE_ERROR, "detail": why, "messages": None, "program": None}


def compile_source(sandbox, source, judge, graders, programs, slot):
    """A contestant's source compiled into the folder programs, as a file named
    by its digest, after the problem's graders ((files, sources before it), or
    None where the problem has none for its language): {verdict, detail,
    messages (Packed), program (its digest)}. The compiler sees the file under
    the contestant's own name, which its messages then name; its language is
    said, whatever the name's case."""
    language = language_of(source)
    compiler = LANGUAGES[language].interpreter(judge)
    if not os.access(compiler, os.X_OK):
        return _compile_fault(f"the compiler {compiler} cannot be run")
    if graders is None:
        return _compile_fault(f"the problem has files compiled with entries in other languages, none for {language}")
    files, first = graders
    name, main = os.path.basename(source), None
    if language == "java":  # javac takes a public class only from a file of its name
        main = java_main(source)
        name = (java_public(source) or os.path.splitext(name)[0]) + ".java"
    if name in files:
        return {"verdict": COMPILE_ERROR, "detail": f"{name} is the name of the problem's own grader",
                "messages": Packed.of(b""), "program": None}
    run, said, sha = _build(sandbox, {**files, name: source}, first + [name], language, judge, programs, slot, main)
    if run.verdict == JUDGE_ERROR:
        return _compile_fault(run.detail)
    if sha is None:
        detail = run.describe() if run.verdict not in (OK, "crashed") else ""
        return {"verdict": COMPILE_ERROR, "detail": detail, "messages": Packed.of(said), "program": None}
    return {"verdict": OK, "detail": "", "messages": Packed.of(said), "program": sha}


def compile_judge(sandbox, files, judge, programs, slot):
    """A problem's own program from its files ((name, path), ..., names with
    their folders) built into one program in programs, named by its digest:
    a folder with its build and run scripts, a Python 3 package, one Python 3
    source, or the C or C++ sources of the folder itself (headers beside
    them). (its path, None), or (None, why it did not build)."""
    files = dict(files)
    if bundles.is_bundle(files):
        return _judge_folder(sandbox, files, bundles.bundle_command(COMPILER_MESSAGES), programs, slot)
    if bundles.is_package(files):
        command = bundles.package_command(LANGUAGES["python3"].interpreter(judge), COMPILER_MESSAGES)
        return _judge_folder(sandbox, files, command, programs, slot)
    files = {name: path for name, path in files.items() if "/" not in name}
    sources = [n for n in files if language_of(n) in ("c", "c++")]
    scripts = [n for n in files if language_of(n) == "python3"]
    if not sources and len(scripts) == 1:
        return _judge_script(sandbox, files, scripts[0], judge, programs, slot)
    if not sources:
        return None, "no C or C++ source, nor one Python 3 source"
    language = "c" if all(language_of(n) == "c" for n in sources) else "c++"
    run, said, sha = _build(sandbox, files, sources, language, judge, programs, slot)
    if sha is None:
        lines = said.decode("utf-8", "replace").strip().splitlines()
        errors = [line for line in lines if "error" in line] or lines
        return None, (errors[0] if errors else run.describe())
    return os.path.join(programs, sha), None


def _judge_folder(sandbox, files, command, programs, slot):
    """A problem's program made of its whole folder, by a command in the
    sandbox that leaves "program": (its path, None), or (None, why not)."""
    run, said, sha = _make(sandbox, files, command, COMPILE_LIMITS, programs, slot)
    if sha is None:
        return None, _last_line(said, run)
    return os.path.join(programs, sha), None


def _last_line(said, run):
    """Why a build failed: the last line it said, or how its run ended where it said nothing."""
    lines = said.decode("utf-8", "replace").strip().splitlines()
    return lines[-1] if lines else run.describe()


def _judge_script(sandbox, files, script, judge, programs, slot):
    """A problem's program in Python 3, checked as a contestant's source is,
    kept as a script that names its interpreter: (its path, None), or (None,
    why not)."""
    run, said, sha = _build(sandbox, files, [script], "python3", judge, programs, slot)
    if sha is None:
        return None, _last_line(said, run)
    with open(os.path.join(programs, sha), "rb") as f:
        source = f.read()
    with tempfile.TemporaryDirectory(prefix="evalueaza-script-") as scratch:
        script = os.path.join(scratch, "script")
        with open(script, "wb") as f:
            f.write(f"#!{LANGUAGES['python3'].interpreter(judge)} -B\n".encode() + source)
        return os.path.join(programs, _keep(script, programs, slot)), None


# The answers this worker has handed to the grader's main process: most
# contestants' answers are the same few, and each is sent once.
_sent = set()
# The checks this worker has made of answers it saw: (problem, judge, test, answer's digest, state) -> check.
_checks = {}
# This worker's folder for what a run leaves (its answer, what it said), the
# same files run after run: a folder made and removed for each run costs the
# file system more than the run's own start.
_run_folder = None


def _run_file(name):
    global _run_folder
    if _run_folder is None:
        _run_folder = tempfile.mkdtemp(prefix="evalueaza-runs-")
    return os.path.join(_run_folder, name)


def _read_answer(path, state):
    if state != "present":
        return None
    with open(path, "rb") as f:
        return _packed(f.read())


def _packed(data):
    """An answer for the main process, its bytes left out where this worker has sent them already."""
    answer = Packed.of(data, _sent)
    _sent.add(answer.sha)
    return answer


def _checked(context, problem, d, answer_path):
    """The judge's check of one answer: (value, message, accepted), value None
    for a fault of the judge's."""
    try:
        return problem.judge.check(context, problem, d, answer_path)
    except CheckerFailed as fault:
        return None, str(fault), None


def run_and_check(sandbox, kit_bin, problem, d, name, program, language, limits, checker_seconds, checker, slot):
    """One run, and the check of its answer when it ended well:
    {run, state, answer (Packed or None), check ((value, message, accepted) or None), slot}.
    A problem on standard streams reads its input as "input" and writes "output".
    language: the program's, or None for a program handed in, run as it is."""
    entry = runnable(language, problem.kind, program, limits)
    files, args = problem.run_extras(d, language)
    entry = dict(entry, inputs={**entry["inputs"], **files}, args=entry["args"] + args)
    if problem.talks:
        # The judge's program talks to it: the judge runs both, and keeps what it said.
        context = CheckContext(sandbox, slot, kit_bin, checker_seconds, checker, name)
        run, said, check = problem.judge.talk(context, problem, d, entry)
        return {"run": run, "state": "present" if said is not None else "absent",
                "answer": _packed(said) if said is not None else None, "check": check, "slot": slot}
    answer, said = _run_file("answer"), _run_file("said")
    streams = {}
    if not problem.input:
        streams["stdin"] = "input"
    if not problem.output:
        streams["stdout"] = "output"
    if language in SAYS_WHY and problem.output != ERRORS:
        streams["stderr"] = ERRORS
    run = sandbox.run(entry["program"], {**entry["inputs"], problem.input or "input": problem.test_input(d)},
                      {problem.output or "output": answer, **({ERRORS: said} if "stderr" in streams else {})},
                      entry["limits"], slot, args=entry["args"], **streams)
    if "stderr" in streams:
        run = _why_it_ended(run, said)
    state = run.collected.get(problem.output or "output", "absent")
    outcome = {"run": run, "state": state, "answer": None, "check": None, "slot": slot}
    if run.verdict == JUDGE_ERROR:
        return outcome
    outcome["answer"] = _read_answer(answer, state)
    if run.verdict == OK:
        # Most contestants' answers to a test are the same few: each is checked once in this worker, as
        # the store keeps a check by the answer's bytes (the checker's verdict is the answer's alone).
        seen = (problem.name, problem.judge, d, outcome["answer"].sha if outcome["answer"] else None, state)
        if seen not in _checks:
            context = CheckContext(sandbox, slot, kit_bin, checker_seconds, checker, name)
            check = _checked(context, problem, d, answer if state == "present" else None)
            if check[0] is None and check[2] is None:  # the checker's own fault: not kept, tried again
                return dict(outcome, check=check)
            _checks[seen] = check
        outcome["check"] = _checks[seen]
    return outcome


# The languages whose run time says on standard error why a program ended (a
# traceback, a stack trace), and the file that keeps it in the run's folder.
SAYS_WHY, ERRORS = ("python3", "java"), ".errors"
# What of it the verdict shows.
WHY_LENGTH = 160


def _why_it_ended(run, said):
    """A program that crashed, with the last line its run time said (the
    exception), cut short; a JVM out of heap is out of memory."""
    if run.verdict != CRASHED or run.collected.get(ERRORS) != "present":
        return run
    with open(said, "rb") as f:
        f.seek(max(0, os.fstat(f.fileno()).st_size - 4096))
        lines = [line for line in f.read().decode("utf-8", "replace").splitlines() if line.strip()]
    if not lines:
        return run
    if any("java.lang.OutOfMemoryError" in line for line in lines):
        return replace(run, verdict=MEMORY_LIMIT, detail="java.lang.OutOfMemoryError")
    # A JVM's stack trace starts with its exception; Python's traceback ends with it.
    said = next((line for line in lines if line.startswith("Exception in thread")), lines[-1])
    last = "".join(c if c.isprintable() else "?" for c in said.strip())
    return replace(run, detail=f"{run.detail}: {last[:WHY_LENGTH]}")


def check_stored(sandbox, kit_bin, problem, d, name, answer, checker_seconds, checker, slot):
    """The check of an answer kept in the store, or handed in (bytes, or None: absent)."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-check-answer-") as scratch:
        path = None
        if answer is not None:
            path = os.path.join(scratch, "answer")
            with open(path, "wb") as f:
                f.write(answer)
        return _checked(CheckContext(sandbox, slot, kit_bin, checker_seconds, checker, name), problem, d, path)
