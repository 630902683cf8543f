"""What the judges' problem formats share here: their YAML files, read in the
small subset those files use, and the problem's own checker, run in the
sandbox like any code the grader does not own (steps.compile_checker builds
it)."""

import json
import os
import re
import tempfile
from dataclasses import dataclass

from ..sandbox import JUDGE_ERROR, OK, Limits

# The problem's own checker: the organiser's code, run on contestants' answers.
CHECKER_LIMITS = dict(memory=1024, output=64, processes=1)


class FormatError(Exception):
    """A problem folder that its format does not allow: one line for the organiser."""


def _scalar(text):
    text = text.strip()
    if not text:
        return ""
    if text[0] in "[{":
        try:
            return json.loads(text.replace("'", '"'))
        except ValueError:
            raise FormatError(f"cannot read the value {text}") from None
    if text[0] in "'\"" and text[-1] == text[0]:
        return text[1:-1]
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return {"true": True, "false": False, "null": None, "~": None}.get(text.lower(), text)


def read_yaml(path):
    """The maps, scalars and flow lists of a judge's YAML file, as dicts."""
    root, stack = {}, [(-1, None)]
    stack[0] = (-1, root)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as error:
        raise FormatError(f"cannot read {path}: {error}") from None
    for number, line in enumerate(lines, 1):
        content = re.sub(r"\s+#.*$|^#.*$", "", line).rstrip()
        if not content.strip():
            continue
        indent = len(content) - len(content.lstrip())
        key, colon, value = content.strip().partition(":")
        if not colon:
            raise FormatError(f"{path}:{number}: not a 'key: value' line")
        while stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][1]
        if value.strip():
            parent[key.strip()] = _scalar(value)
        else:
            parent[key.strip()] = {}
            stack.append((indent, parent[key.strip()]))
    # A key with nothing under it is an empty value, not an empty map.
    def settle(node):
        for k, v in node.items():
            if isinstance(v, dict):
                node[k] = settle(v) if v else ""
        return node
    return settle(root)


def limits_for_checker(seconds):
    return Limits(time=seconds, **CHECKER_LIMITS)


@dataclass
class CheckerRun:
    """What the problem's checker did: its exit status, its streams and files."""
    exit_code: int
    files: dict        # name -> bytes, of those asked for that it left


class CheckerFailed(Exception):
    """The problem's checker gave no verdict: the grader's fault, not the answer's."""


def run_checker(sandbox, slot, program, inputs, args, seconds, stdin=None, stdout=None, stderr=None,
                collect=()):
    """The problem's checker in the sandbox, with these files as its only ones."""
    with tempfile.TemporaryDirectory(prefix="evalueaza-checker-run-") as scratch:
        wanted = {name: os.path.join(scratch, name) for name in collect}
        run = sandbox.run(program, inputs, wanted, limits_for_checker(seconds), slot, args=args, stdin=stdin,
                          stdout=stdout, stderr=stderr)
        if run.verdict == JUDGE_ERROR:
            raise CheckerFailed(run.detail)
        if run.exit_code is None or run.verdict not in (OK, "crashed"):
            raise CheckerFailed(f"the checker ended: {run.describe()}")
        files = {}
        for name, path in wanted.items():
            if run.collected.get(name) == "present":
                with open(path, "rb") as f:
                    files[name] = f.read()
        return CheckerRun(run.exit_code, files)
