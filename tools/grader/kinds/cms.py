"""A CMS task in the italy_yaml form, graded where it stands.

  task.yaml                 infile, outfile (empty: standard streams),
                            time_limit (s), memory_limit (MiB), score_type
                            (Sum, GroupMin, GroupMul) and its parameters
  input/input<i>.txt        the tests, i from 0
  output/output<i>.txt      their references
  check/checker             optional: run as checker input correct_output
                            user_output, the outcome 0.0 to 1.0 on its
                            standard output, its message on standard error;
                            without one, CMS's comparison that ignores white
                            space
"""

import os
import re
from dataclasses import dataclass

from .common import CheckerFailed, FormatError, read_yaml, run_checker


def is_own(folder):
    return os.path.isfile(os.path.join(folder, "task.yaml"))


@dataclass(frozen=True)
class Task:
    kind = "cms"
    score_type: str
    parameters: object
    checker: str          # the checker's path, or "" for the comparison of white space
    time: float
    memory: int
    count: int            # tests

    def max_points(self):
        if self.score_type == "Sum":
            return float(self.parameters) * self.count
        return float(sum(group[0] for group in self.parameters))

    def points(self, outcomes):
        """Each test's points from its outcome (None: not graded, counted 0): the
        share of its group's score, so that they add up to the task's."""
        tests = sorted(outcomes, key=int)
        if self.score_type == "Sum":
            return {d: (outcomes[d] or 0.0) * float(self.parameters) for d in tests}
        points, at = {}, 0
        for value, which in self.parameters:
            if isinstance(which, str):  # a regular expression on the test's number
                group = [d for d in tests if re.fullmatch(which, d)]
            else:
                group, at = tests[at:at + int(which)], at + int(which)
            got = [outcomes[d] or 0.0 for d in group]
            if not got:
                continue
            if self.score_type == "GroupMin":
                score = value * min(got)
            else:
                score = value
                for outcome in got:
                    score *= outcome
            for d in group:
                points[d] = score / len(group)
        return {d: points.get(d, 0.0) for d in tests}


def load(name, folder):
    """(the task, its tests as ((d, input, reference), ...), its file names)."""
    task = read_yaml(os.path.join(folder, "task.yaml"))
    if task.get("output_only") in (True, "true", "True", 1):
        raise FormatError(f"{folder}: output-only tasks are not supported")
    if os.path.exists(os.path.join(folder, "check", "manager")):
        raise FormatError(f"{folder}: tasks with a manager (Communication) are not supported")
    inputs = {}
    for entry in os.listdir(os.path.join(folder, "input")) if os.path.isdir(os.path.join(folder, "input")) else ():
        found = re.fullmatch(r"input(\d+)\.txt", entry)
        if found:
            inputs[int(found.group(1))] = os.path.join(folder, "input", entry)
    tests = []
    for i in sorted(inputs):
        reference = os.path.join(folder, "output", f"output{i}.txt")
        if not os.path.isfile(reference):
            raise FormatError(f"{folder}: input/input{i}.txt has no output/output{i}.txt")
        tests.append((str(i), inputs[i], reference))
    if not tests:
        raise FormatError(f"{folder}: no tests (input/input0.txt, ...)")
    score_type = task.get("score_type", "Sum")
    parameters = task.get("score_type_parameters", 100 / len(tests) if score_type == "Sum" else None)
    if score_type not in ("Sum", "GroupMin", "GroupMul"):
        raise FormatError(f"{folder}: score_type {score_type} is not supported (Sum, GroupMin, GroupMul)")
    if score_type != "Sum" and not (isinstance(parameters, list) and all(
            isinstance(g, list) and len(g) == 2 for g in parameters)):
        raise FormatError(f"{folder}: {score_type} needs score_type_parameters [[points, tests], ...]")
    if score_type != "Sum" and all(isinstance(g[1], int) for g in parameters) and \
            sum(g[1] for g in parameters) != len(tests):
        raise FormatError(f"{folder}: the groups of {score_type} hold {sum(g[1] for g in parameters)} tests, "
                          f"the task {len(tests)}")
    checker = os.path.join(folder, "check", "checker")
    judged = Task(score_type, parameters, checker if os.path.isfile(checker) else "",
                  float(task["time_limit"]) if task.get("time_limit") not in (None, "") else None,
                  int(task["memory_limit"]) if task.get("memory_limit") not in (None, "") else None, len(tests))
    return judged, tuple(tests), str(task.get("infile") or ""), str(task.get("outfile") or "")


def white_diff(answer, reference):
    """CMS's comparison: the same lines of the same words, however spaced, and
    blank lines at the end of either not counted."""
    def words(data):
        lines = [line.split() for line in data.splitlines()]
        while lines and not lines[-1]:
            lines.pop()
        return lines
    return words(answer) == words(reference)


def check(judged, sandbox, slot, test_input, reference, answer_path, seconds):
    """(outcome 0.0 to 1.0, message)."""
    answer = b""
    if answer_path is not None:
        with open(answer_path, "rb") as f:
            answer = f.read()
    if not judged.checker:
        with open(reference, "rb") as f:
            right = white_diff(answer, f.read())
        return (1.0, "Output is correct") if right else (0.0, "Output isn't correct")
    inputs = {"input": test_input, "correct_output": reference}
    if answer_path is not None:
        inputs["user_output"] = answer_path
    else:  # CMS gives the checker an empty file for an answer never written
        inputs["user_output"] = os.devnull
    ran = run_checker(sandbox, slot, judged.checker, inputs, ["input", "correct_output", "user_output"], seconds,
                      stdout="outcome", stderr="message", collect=("outcome", "message"))
    text = ran.files.get("outcome", b"").decode("ascii", "replace").strip()
    message = ran.files.get("message", b"").decode("utf-8", "replace").strip().splitlines()
    try:
        outcome = float(text)
    except ValueError:
        raise CheckerFailed(f"the checker wrote no outcome ({text[:40]!r})") from None
    if ran.exit_code != 0 or not 0.0 <= outcome <= 1.0:
        raise CheckerFailed(f"the checker gave outcome {text[:40]} with status {ran.exit_code}")
    return outcome, message[0] if message else ""
