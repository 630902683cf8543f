"""What every kind of problem shares: the Problem it loads, its YAML files
read as the judges read them, and the problem's own checker, run in the
sandbox like any code the grader does not own.

A kind is a module with is_own(folder) and load(name, folder, warn), which
gives a Problem. What differs between kinds is data of the Problem: where its
tests are, how an entry meets a test (its files, what is compiled with it,
answers handed in instead of a run), its judge (an object with key() and
check()) and its score type (scoring.py). The grader asks no more of it."""

import os
import tempfile
from dataclasses import dataclass

from ..sandbox import Limits
from ..verdicts import CheckerFailed, CRASHED, JUDGE_ERROR, OK

# The problem's own checker: the organiser's code, run on contestants' answers.
CHECKER_LIMITS = dict(memory=1024, output=64, processes=1)


class FormatError(Exception):
    """A problem folder that its format does not allow: one line for the organiser."""


@dataclass(frozen=True)
class Problem:
    name: str          # its folder's name, and the name of what is handed in for it
    kind: str          # the kind's name, for the organiser's messages
    folder: str
    input: str         # the file a program reads ("": standard input)
    output: str        # the file a program writes ("": standard output)
    files: tuple       # ((d, input, reference), ...), in order
    judge: object      # checks an answer: key(kit_bin, program) and check(context, d, answer)
    score: object      # scoring.KitPoints, Sum, Groups, KattisGrader
    time: float = None   # its own limits, where it has them
    memory: int = None
    labels: tuple = ()   # ((d, where the test is in its folder), ...), where d alone says too little
    graders: tuple = ()  # ((language, ((name, path), ...), sources compiled before the entry's), ...)
    graders_at_run: bool = False  # the graders' files are in the folder of each run too
    handed: tuple = ()   # ((d, the file name of its answer handed in), ...)
    only_handed: tuple = ()  # the tests whose answer is only ever handed in: nothing runs
    programs: bool = True    # whether an entry is a program or a source (an output-only task's is not)
    exportable: bool = False  # the kit's own: export makes them a judge's
    made_references: bool = False  # its references are the kit's solver's (evalueaza references)
    talks: bool = False      # an entry runs beside the judge's program, which talks to it (judge.talk)
    extras: tuple = ()       # ((d, ((name, path), ...) copied into the run's folder, (arg, ...)), ...)
    languages: tuple = ()    # the languages an entry may be in; () for all
    output_limit: int = None  # MB a file a run writes may hold, where the problem says
    code_limit: int = None    # KiB an entry's source may hold, where the problem says
    writes_files: bool = True  # whether a run may create, change or remove files

    @property
    def tests(self):
        return tuple(d for d, _, _ in self.files)

    def test_input(self, d):
        return next(i for t, i, _ in self.files if t == d)

    def reference(self, d):
        return next(r for t, _, r in self.files if t == d)

    def run_extras(self, d, language):
        """What a run of an entry in this language on test d gets besides its
        input: ({name: path} for its folder, the test's own files over the
        graders' where the problem puts those there; [its arguments])."""
        graders = self.graders_for(language) if self.graders_at_run and language else None
        files, args = dict(graders[0]) if graders else {}, []
        for each, own, own_args in self.extras:
            if each == d:
                files.update(own)
                args = list(own_args)
        return files, args

    def graders_for(self, language):
        """({name: path} copied in, [sources compiled before the entry's]) for
        an entry in this language; None where the problem has graders, but
        none for it."""
        if not self.graders:
            return {}, []
        for each, files, first in self.graders:
            if each == language:
                return dict(files), list(first)
        return None


@dataclass(frozen=True)
class CheckContext:
    """What a judge needs, in the worker, to check one answer."""
    sandbox: object
    slot: int
    kit_bin: str
    seconds: float     # the checker's time
    program: str       # the judge's program built from the problem's sources, or None
    name: str          # the contestant's


def read_yaml(path):
    """A judge's YAML file, read as the judges read it (PyYAML's safe loader):
    a mapping."""
    try:
        import yaml  # here: only a problem of another kind needs it
    except ImportError:
        raise FormatError(f"{path}: reading it needs PyYAML (Debian's python3-yaml)") from None
    try:
        with open(path, encoding="utf-8") as f:
            data = yaml.safe_load(f)
    except OSError as error:
        raise FormatError(f"cannot read {path}: {error.strerror}") from None
    except UnicodeDecodeError:
        raise FormatError(f"{path} is not UTF-8 text") from None
    except yaml.YAMLError as error:
        mark = getattr(error, "problem_mark", None)
        where = f":{mark.line + 1}:{mark.column + 1}" if mark else ""
        what = getattr(error, "problem", None) or str(error).splitlines()[0]
        raise FormatError(f"{path}{where}: not YAML that can be read: {what}") from None
    if data is None:
        return {}
    if not isinstance(data, dict):
        raise FormatError(f"{path}: not a map of keys and values")
    return data


def limits_for_checker(seconds, processes=1):
    return Limits(time=seconds, **{**CHECKER_LIMITS, "processes": processes})


@dataclass
class CheckerRun:
    """What the problem's checker did: its exit status, its streams and files."""
    exit_code: int
    files: dict        # name -> bytes, of those asked for that it left


def run_checker(sandbox, slot, program, inputs, args, seconds, stdin=None, stdout=None, stderr=None,
                collect=(), processes=1):
    """The problem's checker in the sandbox, with these files as its only ones."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-checker-run-") as scratch:
        wanted = {name: os.path.join(scratch, name) for name in collect}
        run = sandbox.run(program, inputs, wanted, limits_for_checker(seconds, processes), slot, args=args,
                          stdin=stdin, stdout=stdout, stderr=stderr)
        if run.verdict == JUDGE_ERROR:
            raise CheckerFailed(run.detail)
        if run.exit_code is None or run.verdict not in (OK, CRASHED):
            raise CheckerFailed(f"the checker ended: {run.describe()}")
        files = {}
        for name, path in wanted.items():
            if run.collected.get(name) == "present":
                with open(path, "rb") as f:
                    files[name] = f.read()
        return CheckerRun(run.exit_code, files)


def read_answer(path):
    if path is None:
        return None
    with open(path, "rb") as f:
        return f.read()
