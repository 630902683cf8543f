"""evalueaza verify PACKAGE: a Kattis package's own submissions, graded as
contestants are, each against the verdict its folder names, as problemtools'
verifier checks them for the problem's setters.

  submissions/accepted/            every test accepted (a scoring package: full points)
  submissions/wrong_answer/        the first test not accepted: a wrong answer
  submissions/time_limit_exceeded/ ... a time limit
  submissions/run_time_error/      ... a run-time error

Other folders are graded and shown, with no verdict expected of them.
"""

import argparse
import os
import re
import shutil
import tempfile

from .kinds import kattis, kattis2025
from .kinds.common import read_yaml
from .languages import language_of
from .layout import LayoutError
from .report import entry_results
from .scoring import judged

EXPECTED = {"accepted": "accepted", "wrong_answer": "wrong answer", "time_limit_exceeded": "time limit exceeded",
            "run_time_error": "run-time error"}


# The format's version 2025-09: each default folder's requirements, which submissions.yaml may add to.
DEFAULTS = {"accepted": {"permitted": ["AC"]}, "rejected": {"required": ["RTE", "TLE", "WA"]},
            "wrong_answer": {"permitted": ["AC", "WA"], "required": ["WA"]},
            "time_limit_exceeded": {"permitted": ["AC", "TLE"], "required": ["TLE"]},
            "run_time_error": {"permitted": ["AC", "RTE"], "required": ["RTE"]},
            "brute_force": {"permitted": ["AC", "RTE", "TLE"], "required": ["RTE", "TLE"]}}
ALL = ["AC", "WA", "TLE", "RTE"]
REQUIREMENT_KEYS = {"permitted", "required", "score", "message", "language", "entrypoint", "authors",
                    "model_solution", "use_for_time_limit"}


def _pattern(glob):
    """A glob of the format as regular expressions: * within a name, {a,b} either."""
    if "{" in glob:
        head, _, rest = glob.partition("{")
        choices, _, tail = rest.partition("}")
        return [p for choice in choices.split(",") for p in _pattern(head + choice + tail)]
    return ["".join("[^/]*" if c == "*" else re.escape(c) for c in glob)]


def _matches(glob, path):
    """Whether the glob matches the path or one of the folders it is in."""
    parts = path.split("/")
    prefixes = ["/".join(parts[:i]) for i in range(1, len(parts) + 1)]
    return any(re.fullmatch(p, prefix) for p in _pattern(glob) for prefix in prefixes)


def _requirements(package, submission):
    """[(the tests' glob or None for all, {permitted, required, score, message})] that apply."""
    found = []
    category = submission.split("/")[0]
    configured = {}
    path = os.path.join(package, "submissions", "submissions.yaml")
    if os.path.isfile(path):
        configured = read_yaml(path)
    if category in DEFAULTS:
        found.append((None, dict(DEFAULTS[category], **{k: v for k, v in (configured.get(category) or {}).items()
                                                         if k in REQUIREMENT_KEYS})))
    for glob, rules in configured.items():
        if glob == category or not isinstance(rules, dict) or not _matches(glob, submission):
            continue
        found.append((None, {k: v for k, v in rules.items() if k in REQUIREMENT_KEYS}))
        found += [(group, rule) for group, rule in rules.items() if group not in REQUIREMENT_KEYS
                  and isinstance(rule, dict)]
    return found


def _unmet(requirements, problem, row, name):
    """Why the submission's results do not meet the requirements, or None."""
    labels = dict(problem.labels)
    for group, rule in requirements:
        tests = [d for d in problem.tests if group is None or _matches(group, labels.get(d, d))]
        got = {d: judged(row.results[(name, d)]) for d in tests}
        permitted, required = rule.get("permitted", ALL), rule.get("required", ALL)
        bad = next((d for d in tests if got[d] not in permitted), None)
        if bad is not None:
            return f"test {labels.get(bad, bad)} is {got[bad]}, where only {', '.join(permitted)} is permitted"
        if tests and not any(got[d] in required for d in tests):
            return f"no test{' of ' + group if group else ''} is {' or '.join(required)}, as required"
        if "score" in rule and group is None:
            want, total = rule["score"], row.sums[name]
            low, high = (want, want) if not isinstance(want, list) else want
            if not low - 1e-6 <= total <= high + 1e-6:
                return f"its score is {total:g}, where {want} is required"
        if rule.get("message") and not any(rule["message"] in row.results[(name, d)].verdict for d in tests):
            return f"no judgemessage.txt says {rule['message']!r}"
    return None


def _submissions(package, name, folder, say):
    """Each submission a contestant of its own in folder: [(contestant, category, file)]."""
    found = []
    root = os.path.join(package, "submissions")
    for category in sorted(os.listdir(root)) if os.path.isdir(root) else ():
        if not os.path.isdir(os.path.join(root, category)):
            continue  # submissions.yaml
        for item in sorted(os.listdir(os.path.join(root, category))):
            path = os.path.join(root, category, item)
            language = language_of(item)
            if not os.path.isfile(path) or os.path.islink(path) or language is None:
                say(f"{category}/{item}: left out: not a source in a language graded here")
                continue
            contestant = f"{category}-{item}"
            os.makedirs(os.path.join(folder, contestant))
            shutil.copyfile(path, os.path.join(folder, contestant, name + os.path.splitext(item)[1]))
            found.append((contestant, category, item))
    return found


def verify(args, kit_bin, grade, say):
    """The status: 0 only when every submission got the verdict its folder names."""
    package = os.path.abspath(args.package)
    if not kattis.is_own(package):  # of any version
        raise LayoutError(f"{args.package} is not a Kattis problem package (problem.yaml and data/)")
    name = "problema"
    with tempfile.TemporaryDirectory(prefix="evalueaza-verify-") as work:
        contest, folder = os.path.join(work, "probleme"), os.path.join(work, "concurenti")
        os.makedirs(contest)
        os.makedirs(folder)
        os.symlink(package, os.path.join(contest, name))
        found = _submissions(package, name, folder, say)
        if not found:
            raise LayoutError(f"{args.package} has no submissions to verify in submissions/<verdict>/")
        options = argparse.Namespace(
            tests=contest, contestants=folder, results=os.path.join(work, "rezultate"), time=args.time,
            memory=args.memory, output=args.output, processes=args.processes, jobs=args.jobs, verdicts=False,
            csv=None, no_sandbox=args.no_sandbox, checker_time=args.checker_time, again=None, pass_fail="shares",
            profile=False)
        graded = []
        status = grade(options, kit_bin, graded)
        if not graded:
            return status or 1
        problem, rows = graded[0][0].problems[0], {row.name: row for row in graded[0][1]}
        wrong = 0
        if kattis2025.is_own(package):
            for contestant, category, item in found:
                why = _unmet(_requirements(package, f"{category}/{item}"), problem, rows[contestant], name)
                if why:
                    wrong += 1
                say(f"{category}/{item}: " + (why or "as submissions.yaml and its folder require"))
            say(f"{len(found) - wrong} of {len(found)} submissions met their requirements")
            return 1 if wrong else status
        for contestant, category, item in found:
            row = rows[contestant]
            got = problem.score.first_failure(entry_results(problem, row), dict(problem.labels))
            if problem.score.scoring and got == "accepted" and row.sums[name] < problem.score.max_points():
                got = f"accepted with {row.sums[name]:g} of {problem.score.max_points():g} points"
            want = EXPECTED.get(category)
            if want is None:
                say(f"{category}/{item}: {got}")
            elif got == want or got.startswith(want + " on test"):
                say(f"{category}/{item}: {got}, as its folder says")
            else:
                wrong += 1
                say(f"{category}/{item}: {got}, where its folder says {want}")
        say(f"{len(found) - wrong} of {len(found)} submissions got the verdict their folder names")
        return 1 if wrong else status
