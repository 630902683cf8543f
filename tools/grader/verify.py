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
import shutil
import tempfile

from .kinds import kattis
from .languages import language_of
from .layout import LayoutError
from .report import judge_verdict

EXPECTED = {"accepted": "accepted", "wrong_answer": "wrong answer", "time_limit_exceeded": "time limit exceeded",
            "run_time_error": "run-time error"}


def _submissions(package, name, folder, say):
    """Each submission a contestant of its own in folder: [(contestant, category, file)]."""
    found = []
    root = os.path.join(package, "submissions")
    for category in sorted(os.listdir(root)) if os.path.isdir(root) else ():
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
    if not kattis.is_own(package):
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
        for contestant, category, item in found:
            row = rows[contestant]
            got = judge_verdict(problem, row)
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
