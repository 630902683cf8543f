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
from dataclasses import dataclass, field

from .common import CheckerFailed, FormatError, read_yaml, run_checker

DEFAULTS = {"on_reject": "break", "grading": "default", "grader_flags": "", "output_validator_flags": "",
            "accept_score": 1.0, "reject_score": 0.0, "range": "-inf +inf"}


def is_own(folder):
    return os.path.isfile(os.path.join(folder, "problem.yaml")) and os.path.isdir(os.path.join(folder, "data"))


@dataclass(frozen=True)
class Group:
    name: str
    settings: tuple       # testdata.yaml, inherited: ((key, value), ...)
    items: tuple          # of Group or a test's d, in order


@dataclass(frozen=True)
class Package:
    kind = "kattis"
    scoring: bool
    validator: str        # the custom validator's folder, or "" for the default comparison
    validator_flags: str
    root: Group
    flags: tuple = ()     # ((d, output_validator_flags), ...)
    time: float = None
    memory: int = None
    secret: tuple = field(default=())  # the secret tests' d

    def settings_of(self, group):
        return dict(group.settings)

    def max_points(self):
        if not self.scoring:
            return 100.0
        low, _, high = str(self.settings_of(self.root).get("range", "-inf +inf")).partition(" ")
        return float(high) if high and math.isfinite(float(high)) else float("nan")

    def points(self, outcomes):
        """Each test's points from its (accepted, score) outcome, None for one
        not graded (rejected): shares that add up to the problem's points."""
        tests = [d for d in _tests_of(self.root)]
        if not self.scoring:
            share = 100.0 / len(self.secret) if self.secret else 0.0
            return {d: share if d in self.secret and (outcomes.get(d) or (False,))[0] else 0.0 for d in tests}
        points = {d: 0.0 for d in tests}
        accepted, score = self._grade(self.root, outcomes, points)
        return points if accepted else {d: 0.0 for d in tests}

    def _grade(self, group, outcomes, points):
        """The default grader on a group: (accepted, score); each test's share of
        the score is left in points."""
        settings = dict(group.settings)
        flags = str(settings.get("grader_flags") or "").split()
        results, spans = [], []
        for item in group.items:
            if isinstance(item, Group):
                sub = {}
                result = self._grade(item, outcomes, sub)
            else:
                outcome = outcomes.get(item)
                accepted = bool(outcome and outcome[0])
                value = outcome[1] if accepted and outcome[1] is not None else (
                    float(settings.get("accept_score", 1)) if accepted else float(settings.get("reject_score", 0)))
                result, sub = (accepted, value), {item: 1.0}
            results.append(result)
            spans.append(sub)
            if not result[0] and settings.get("on_reject", "break") == "break":
                break
        if "ignore_sample" in flags and len(results) == 2:
            results, spans = results[1:], spans[1:]
        scores = [score if accepted else 0.0 for accepted, score in results]
        mode = next((f for f in reversed(flags) if f in ("sum", "avg", "min", "max")), "sum")
        total = {"sum": sum, "min": min, "max": max, "avg": lambda s: sum(s) / len(s)}[mode](scores) if scores else 0.0
        accepted = all(a for a, _ in results)
        if "accept_if_any_accepted" in flags:
            accepted = accepted or any(a for a, _ in results)
        if "always_accept" in flags:
            accepted = True
        # Each item's share: its own score where the scores add up, else the total evenly.
        for (item_ok, item_score), sub in zip(results, spans):
            part = (item_score if item_ok else 0.0) if mode == "sum" else total / len(results)
            weight = sum(sub.values()) or 1.0
            for d, share in sub.items():
                points[d] = points.get(d, 0.0) + part * share / weight
        return accepted, total


def _tests_of(group):
    for item in group.items:
        if isinstance(item, Group):
            yield from _tests_of(item)
        else:
            yield item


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
    return Group(name, tuple(sorted(settings.items())), tuple(items))


def load(name, folder):
    """(the package, its tests as ((d, input, answer), ...), labels {d: its place in data/})."""
    problem = read_yaml(os.path.join(folder, "problem.yaml"))
    kind = str(problem.get("type", "pass-fail"))
    if kind not in ("pass-fail", "scoring"):
        raise FormatError(f"{folder}: type {kind} is not supported (pass-fail, scoring)")
    validation = str(problem.get("validation", "default")).split()
    if "interactive" in validation:
        raise FormatError(f"{folder}: interactive problems are not supported")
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
    root = Group("data", tuple(sorted(root_settings.items())), tuple(groups))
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
    judged = Package(kind == "scoring", validator, str(problem.get("validator_flags") or ""), root,
                     tuple((d, flags) for d, _, _, _, flags in tests), time, int(memory) if memory else None, secret)
    return judged, tuple((d, i, a) for d, i, a, _, _ in tests), {d: label for d, _, _, label, _ in tests}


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


def check(judged, validator_program, sandbox, slot, d, test_input, reference, answer_path, seconds):
    """((accepted, score or None), message)."""
    answer = b""
    if answer_path is not None:
        with open(answer_path, "rb") as f:
            answer = f.read()
    flags = dict(judged.flags).get(d, "")
    if not judged.validator:
        with open(reference, "rb") as f:
            accepted, message = default_validator(answer, f.read(), f"{judged.validator_flags} {flags}")
        return (accepted, None), message
    inputs = {"input": test_input, "answer": reference, "output": answer_path or os.devnull}
    ran = run_checker(sandbox, slot, validator_program, inputs,
                      ["input", "answer", "./"] + judged.validator_flags.split() + flags.split(), seconds,
                      stdin="output", collect=("score.txt", "judgemessage.txt"))
    if ran.exit_code not in (42, 43):
        raise CheckerFailed(f"the validator exited with status {ran.exit_code}, not 42 or 43")
    message = ran.files.get("judgemessage.txt", b"").decode("utf-8", "replace").strip().splitlines()
    message = message[0] if message else ("Accepted" if ran.exit_code == 42 else "Wrong answer")
    score = None
    if judged.scoring and ran.exit_code == 42 and "score.txt" in ran.files:
        try:
            score = float(ran.files["score.txt"].split()[0])
        except (ValueError, IndexError):
            raise CheckerFailed("the validator's score.txt holds no number") from None
        if not math.isfinite(score):
            raise CheckerFailed("the validator's score.txt holds no finite number")
    return (ran.exit_code == 42, score), message
