"""A Kattis problem package (its legacy format), graded where it stands.

  problem.yaml              type (pass-fail or scoring), validation (default or
                            custom, with "score" for scoring), validator_flags,
                            limits: memory (MiB), time_multiplier
  .timelimit                the time limit in seconds, where there is one
  data/sample, data/secret  the tests, <name>.in and <name>.ans, in groups
                            (folders), each with an optional testdata.yaml
                            (inherited by the groups under it)
  output_validators/<name>/ the custom validator: C or C++ sources, run as
                            validator input answer feedback_dir [flags] < output,
                            42 accepted, 43 rejected, score.txt for a score

The programs run on standard streams. Points: a scoring problem gets the score
of the format's default grader over its groups; a pass-fail problem gets, for
each secret test accepted, an equal share of 100 points (samples are shown and
worth nothing).
"""

import json
import math
import os
import re
import signal
import tempfile
from dataclasses import dataclass, replace

from ..scoring import KattisGrader, TestGroup
from .. import runs
from ..languages import language_of
from ..sandbox import Run
from ..store import digest
from ..verdicts import JUDGE_ERROR, OK, CheckerFailed
from .common import FormatError, Problem, limits_for_checker, read_answer, read_yaml, run_checker


NAME = "kattis"
# The versions of the format read here, and those that kattis2025.py reads.
LEGACY, LATER = ("legacy", "legacy-icpc"), ("2025-09", "2023-07-draft")

DEFAULTS = {"on_reject": "break", "grading": "default", "grader_flags": "", "output_validator_flags": "",
            "accept_score": 1.0, "reject_score": 0.0, "range": "-inf +inf"}


def is_own(folder):
    return os.path.isfile(os.path.join(folder, "problem.yaml")) and os.path.isdir(os.path.join(folder, "data"))


def _group(folder, name, inherited, tests):
    settings = dict(inherited)
    if os.path.isfile(os.path.join(folder, "testdata.yaml")):
        settings.update(read_yaml(os.path.join(folder, "testdata.yaml")))
    if str(settings.get("grading", "default")) != "default":
        raise FormatError(f"{folder}: grading {settings['grading']} (a grader of the package's own) is not supported")
    items = []
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if os.path.isdir(path):
            items.append(_group(path, f"{name}/{entry}", settings, tests))
        elif entry.endswith(".in"):
            answer = path[:-3] + ".ans"
            if not os.path.isfile(answer):
                raise FormatError(f"{path} has no {os.path.basename(answer)}")
            d = str(len(tests) + 1)
            tests.append((d, path, answer, f"{name}/{entry[:-3]}", str(settings.get("output_validator_flags") or "")))
            items.append(d)
    return TestGroup(name, tuple(sorted(settings.items())), tuple(items))


def load(name, folder, warn):
    problem = read_yaml(os.path.join(folder, "problem.yaml"))
    version = str(problem.get("problem_format_version", "legacy"))
    if version not in LEGACY:  # the later versions are kattis2025's, asked first
        raise FormatError(f"{folder}: problem_format_version {version} is none that is graded "
                          f"({', '.join(LEGACY + LATER)})")
    kind = str(problem.get("type", "pass-fail"))
    if kind not in ("pass-fail", "scoring"):
        raise FormatError(f"{folder}: type {kind} is not supported (pass-fail, scoring)")
    validation = str(problem.get("validation", "default")).split()
    interactive = "interactive" in validation
    if interactive and validation[0] != "custom":
        raise FormatError(f"{folder}: validation {' '.join(validation)}: an interactive problem needs its "
                          "custom validator")
    validator = ""
    if validation and validation[0] == "custom":
        found = os.path.join(folder, "output_validators")
        names = sorted(os.listdir(found)) if os.path.isdir(found) else []
        if len(names) != 1:
            raise FormatError(f"{folder}: validation custom needs one validator in output_validators/, "
                              f"found {len(names)}")
        validator = os.path.join(found, names[0])
        if not os.path.isdir(validator) and not (os.path.isfile(validator) and language_of(validator)):
            raise FormatError(f"{validator}: a validator must be a C or C++ source, or a folder of them")
    tests = []
    data = os.path.join(folder, "data")
    root_settings = dict(DEFAULTS)
    if os.path.isfile(os.path.join(data, "testdata.yaml")):
        root_settings.update(read_yaml(os.path.join(data, "testdata.yaml")))
    groups = []
    for top in ("sample", "secret"):
        if os.path.isdir(os.path.join(data, top)):
            groups.append(_group(os.path.join(data, top), top, root_settings, tests))
    if not tests:
        raise FormatError(f"{folder}: no tests in data/sample or data/secret")
    root = TestGroup("data", tuple(sorted(root_settings.items())), tuple(groups))
    limits = problem.get("limits") or {}
    time = None
    timelimit = os.path.join(folder, ".timelimit")
    if os.path.isfile(timelimit):
        with open(timelimit) as f:
            try:
                time = float(f.read().split()[0])
            except (ValueError, IndexError):
                raise FormatError(f"{timelimit}: not a number of seconds") from None
    memory = limits.get("memory") if isinstance(limits, dict) else None
    secret = tuple(d for d, _, _, label, _ in tests if label.startswith("secret/"))
    sources = ()
    if os.path.isfile(validator):
        sources = ((os.path.basename(validator), validator),)
    elif validator:
        sources = tuple((n, os.path.join(validator, n)) for n in sorted(os.listdir(validator))
                        if os.path.isfile(os.path.join(validator, n)))
    judge = Validator(validator, sources, str(problem.get("validator_flags") or ""),
                      tuple((d, flags) for d, _, _, _, flags in tests), kind == "scoring", interactive)
    return Problem(name, NAME, folder, "", "", tuple((d, i, a) for d, i, a, _, _ in tests), judge,
                   KattisGrader(root, kind == "scoring", secret), time, int(memory) if memory else None,
                   labels=tuple((d, label) for d, _, _, label, _ in tests), talks=interactive)


_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def default_validator(answer, reference, flags):
    """The format's default comparison: (accepted, message)."""
    words = flags.split()
    relative = absolute = None
    for i, word in enumerate(words):
        if word in ("float_tolerance", "float_relative_tolerance", "float_absolute_tolerance") and i + 1 < len(words):
            value = float(words[i + 1])
            if word != "float_absolute_tolerance":
                relative = value
            if word != "float_relative_tolerance":
                absolute = value
    case = "case_sensitive" in words
    if "space_change_sensitive" in words:
        mine, theirs = re.split(rb"(\s+)", answer.strip(b"\n")), re.split(rb"(\s+)", reference.strip(b"\n"))
    else:
        mine, theirs = answer.split(), reference.split()
    for n, (a, b) in enumerate(zip(mine, theirs)):
        if a == b or (not case and a.lower() == b.lower()):
            continue
        if (relative is not None or absolute is not None) and _NUMBER.fullmatch(b.decode("ascii", "replace")) \
                and _NUMBER.fullmatch(a.decode("ascii", "replace")):
            x, y = float(a), float(b)
            if (absolute is not None and abs(x - y) <= absolute) or \
                    (relative is not None and abs(x - y) <= relative * abs(y)):
                continue
        return False, f"Wrong answer on token {n + 1}: {a[:40].decode('utf-8', 'replace')!r} " \
                      f"instead of {b[:40].decode('utf-8', 'replace')!r}"
    if len(mine) != len(theirs):
        return False, "Wrong answer: " + ("too much output" if len(mine) > len(theirs) else "too little output")
    return True, "Accepted"


@dataclass(frozen=True)
class Validator:
    """The package's output validator, or the default comparison."""
    folder: str           # the custom validator's folder, or "" for the default comparison
    sources: tuple        # ((name, path), ...) of that folder, built into one program
    flags: str            # validator_flags
    test_flags: tuple     # ((d, output_validator_flags), ...)
    scoring: bool
    interactive: bool = False  # it talks to the program: its output is the program's input
    processes: int = 1    # at once in each of its runs
    called = "validator"

    def key(self, kit_bin, program):
        if not self.folder:
            return digest("default validator", self.flags)
        return digest(os.path.basename(program), self.flags)

    def test_key(self, d):
        return dict(self.test_flags).get(d, "")

    def check(self, context, problem, d, answer):
        """(score or None, message, accepted)."""
        flags = dict(self.test_flags).get(d, "")
        if self.said_kept:  # what the validator said as it ran with the program
            said = json.loads(read_answer(answer))
            return self._verdict(d, said["exit"], {name: text.encode() for name, text in said["files"].items()})
        if not self.folder:
            with open(problem.reference(d), "rb") as f:
                accepted, message = default_validator(read_answer(answer) or b"", f.read(), f"{self.flags} {flags}")
            return self._verdict(d, 42 if accepted else 43, {"judgemessage.txt": message.encode()})
        inputs = {"input": problem.test_input(d), "answer": problem.reference(d), "output": answer or os.devnull}
        ran = run_checker(context.sandbox, context.slot, context.program, inputs,
                          ["input", "answer", "./"] + self.flags.split() + flags.split(), context.seconds,
                          stdin="output", collect=self.FEEDBACK, processes=self.processes)
        if ran.exit_code not in (42, 43):
            raise CheckerFailed(f"the validator exited with status {ran.exit_code}, not 42 or 43")
        return self._verdict(d, ran.exit_code, ran.files)

    # The files a validator may leave in its feedback folder that its verdict reads.
    FEEDBACK = ("judgemessage.txt", "score.txt")

    @property
    def said_kept(self):
        """Whether a run's kept answer is what the validator said as it ran with the program."""
        return self.interactive

    def _verdict(self, d, code, files):
        """(score or None, message, accepted) from the validator's exit status and files."""
        score_file = files.get("score.txt")
        message = files.get("judgemessage.txt", b"").decode("utf-8", "replace").strip().splitlines()
        message = message[0] if message else ("Accepted" if code == 42 else "Wrong answer")
        score = None
        if self.scoring and code == 42 and score_file is not None:
            try:
                score = float(score_file.split()[0])
            except (ValueError, IndexError):
                raise CheckerFailed("the validator's score.txt holds no number") from None
            if not math.isfinite(score):
                raise CheckerFailed("the validator's score.txt holds no finite number")
        return score, message, code == 42

    def talk(self, context, problem, d, entry):
        """The program and the validator at once, each the other's standard
        input: (the program's Run, what the validator said as kept bytes or
        None, the check or None), decided as problemtools decides: a validator
        that ends other than 42 or 43 is the judge's fault; one that rejects
        the program before the program has ended, a wrong answer, whatever the
        program did then; otherwise the program's time limit, then its crash
        (even after an accepting validator), then the validator's verdict."""
        flags = self.flags.split() + dict(self.test_flags).get(d, "").split()
        limits = entry["limits"]
        to_program, from_program = runs.pipe(context.sandbox, context.slot), runs.pipe(context.sandbox, context.slot)
        # What a validator writes after the program has gone finds a reader (no SIGPIPE for it), and
        # what the program writes finds one until a validator that did not accept has ended: as the
        # judge's own runner keeps them.
        kept = [os.dup(to_program[0]), os.dup(from_program[0])]
        # The validator ends past the program's own wall clock: the pair never outlives it by much.
        validator_limits = replace(limits_for_checker(context.seconds, self.processes),
                                   wall_factor=(limits.wall + 1.0) / context.seconds)
        with tempfile.TemporaryDirectory(prefix="evalueaza-feedback-") as scratch:
            wanted = {name: os.path.join(scratch, name) for name in self.FEEDBACK}
            try:
                wait_program, wait_validator = runs.start_all(context.sandbox, context.slot, [
                    dict(entry, collect={}, streams={0: to_program[0], 1: from_program[1]}),
                    dict(program=context.program, inputs={"input": problem.test_input(d),
                                                          "answer": problem.reference(d)},
                         collect=wanted, limits=validator_limits, args=["input", "answer", "./"] + flags,
                         streams={0: from_program[0], 1: to_program[1]})])
                validator = wait_validator()
                if validator.exit_code != 42:
                    os.close(kept.pop())
                ran = wait_program()
            finally:
                for fd in kept:
                    os.close(fd)
            if validator.verdict == JUDGE_ERROR:
                return validator, None, None
            if validator.exit_code not in (42, 43):
                what = f"status {validator.exit_code}" if validator.exit_code is not None else validator.describe()
                return Run(JUDGE_ERROR, f"the validator ended with {what}, not 42 or 43"), None, None
            files = {}
            for name, path in wanted.items():
                if validator.collected.get(name) == "present":
                    with open(path, "rb") as f:
                        files[name] = f.read()
        said = {"exit": validator.exit_code,
                "files": {name: data.decode("utf-8", "replace") for name, data in files.items()}}
        kept_bytes = json.dumps(said, indent=1).encode() + b"\n"
        # Which ended first, by the clocks of their tracers; a program that died writing to a closed
        # pipe ended after the validator, whatever they say (the pipe's reader is the validator).
        first = ran.ended is None or (validator.ended is not None and validator.ended < ran.ended) or \
            ran.detail == f"signal {signal.SIGPIPE}"
        if validator.exit_code == 43 and first:
            ran = replace(ran, verdict=OK, detail="")
        elif ran.verdict != OK:
            return ran, kept_bytes, None
        try:
            check = self._verdict(d, validator.exit_code, files)
        except CheckerFailed as fault:
            check = (None, str(fault), None)
        return ran, kept_bytes, check
