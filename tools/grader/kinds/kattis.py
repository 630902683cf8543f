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

import math
import os
import re
from dataclasses import dataclass

from ..scoring import KattisGrader, TestGroup
from ..store import digest
from ..verdicts import CheckerFailed
from .common import FormatError, Problem, read_answer, read_yaml, run_checker

NAME = "kattis"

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
    kind = str(problem.get("type", "pass-fail"))
    if kind not in ("pass-fail", "scoring"):
        raise FormatError(f"{folder}: type {kind} is not supported (pass-fail, scoring)")
    validation = str(problem.get("validation", "default")).split()
    if "interactive" in validation:
        raise FormatError(f"{folder}: an interactive problem: programs that talk to a validator are not graded yet")
    validator = ""
    if validation and validation[0] == "custom":
        found = os.path.join(folder, "output_validators")
        names = sorted(os.listdir(found)) if os.path.isdir(found) else []
        if len(names) != 1:
            raise FormatError(f"{folder}: validation custom needs one validator in output_validators/, "
                              f"found {len(names)}")
        validator = os.path.join(found, names[0])
        if not os.path.isdir(validator):
            raise FormatError(f"{validator}: a validator must be a folder of its sources")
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
    if validator:
        sources = tuple((n, os.path.join(validator, n)) for n in sorted(os.listdir(validator))
                        if os.path.isfile(os.path.join(validator, n)))
    judge = Validator(validator, sources, str(problem.get("validator_flags") or ""),
                      tuple((d, flags) for d, _, _, _, flags in tests), kind == "scoring")
    return Problem(name, NAME, folder, "", "", tuple((d, i, a) for d, i, a, _, _ in tests), judge,
                   KattisGrader(root, kind == "scoring", secret), time, int(memory) if memory else None,
                   labels=tuple((d, label) for d, _, _, label, _ in tests))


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
        if not self.folder:
            with open(problem.reference(d), "rb") as f:
                accepted, message = default_validator(read_answer(answer) or b"", f.read(), f"{self.flags} {flags}")
            return None, message, accepted
        inputs = {"input": problem.test_input(d), "answer": problem.reference(d), "output": answer or os.devnull}
        ran = run_checker(context.sandbox, context.slot, context.program, inputs,
                          ["input", "answer", "./"] + self.flags.split() + flags.split(), context.seconds,
                          stdin="output", collect=("score.txt", "judgemessage.txt"))
        if ran.exit_code not in (42, 43):
            raise CheckerFailed(f"the validator exited with status {ran.exit_code}, not 42 or 43")
        message = ran.files.get("judgemessage.txt", b"").decode("utf-8", "replace").strip().splitlines()
        message = message[0] if message else ("Accepted" if ran.exit_code == 42 else "Wrong answer")
        score = None
        if self.scoring and ran.exit_code == 42 and "score.txt" in ran.files:
            try:
                score = float(ran.files["score.txt"].split()[0])
            except (ValueError, IndexError):
                raise CheckerFailed("the validator's score.txt holds no number") from None
            if not math.isfinite(score):
                raise CheckerFailed("the validator's score.txt holds no finite number")
        return score, message, ran.exit_code == 42
