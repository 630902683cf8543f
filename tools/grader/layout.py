"""The contest folder and the contestants folder, as the organiser lays them out.

A contest of several problems:

  CONTEST/<problem>/<d>/<problem>.in    one folder per test, d a digit; problem
                                        medii, concurs or banda (any of them)
  CONTEST/<problem>/<d>/<d>.OK          its reference (evalueaza references makes it)
  CONTESTANTS/<name>/<problem>          an executable handed in for the problem,
  CONTESTANTS/<name>/<problem>.c|.cpp   or its source, which evalueaza compiles
                                        (any case: MEDII.CPP, Medii.c; C++ also
                                        .cc and .cxx)

  CONTEST/<folder>/                     or a Kattis problem package, or a CMS
                                        task (kinds/): contestants hand in
                                        <folder>, <folder>.c or <folder>.cpp
  CONTESTANTS/<name>/<folder>/          and, for a CMS task that takes answers
                                        (output only), a folder of them:
                                        output_000.txt, ...

or the averages problem alone:

  TESTS/<d>/medii.in, TESTS/<d>/<d>.OK
  CONTESTANTS/<name>                    one executable per contestant (or a
                                        folder as above)
"""

import os
import stat
from dataclasses import dataclass, field, replace

from .kinds import DESCRIBED, kind_of, kit
from .kinds.common import FormatError
from .languages import SUFFIXES, language_of

PROBLEMS = kit.PROBLEMS


class LayoutError(Exception):
    """Something the organiser must fix before anything can be graded."""


@dataclass(frozen=True)
class Contest:
    problems: tuple   # of kinds.common.Problem: the kit's names first, in the kit's order
    single: bool      # the averages problem alone, in the old layout
    left_out: tuple = ()  # the problems that cannot be graded: ((name, why), ...)


def contest(folder, warn):
    """The problems of a contest folder. A problem that cannot be graded (no
    tests, a folder its format does not allow) is reported and left out; the
    others are graded."""
    if not os.path.isdir(folder):
        raise LayoutError(f"tests folder {folder} not found")
    entries = os.listdir(folder)
    if any(len(e) == 1 and e.isdigit() for e in entries) and not any(p in entries for p in PROBLEMS):
        averages = kit.load("medii", folder, warn, single=True)
        if averages is None:
            raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in")
        return Contest((averages,), True)
    problems, left_out = [], []
    for name in sorted(entries):
        path = os.path.join(folder, name)
        if name.startswith(".") or not os.path.isdir(path):
            continue
        kind = kind_of(path)
        if kind is None:
            warn(f"left out: {path}: not {DESCRIBED}")
            continue
        try:
            problem = kind.load(name, path, warn)
        except FormatError as error:
            warn(f"problem {name} is left out, not graded: {error}")
            left_out.append((name, str(error)))
            continue
        if problem is None:
            warn(f"problem {name} has no tests: left out")
            continue
        problems.append(problem)
    # The kit's names first, in the kit's order, whatever their kind (an export keeps them), then the others.
    problems.sort(key=lambda p: (list(PROBLEMS).index(p.name) if p.name in PROBLEMS else len(PROBLEMS), p.name))
    if not problems:
        if left_out:
            raise LayoutError(f"no problem in {folder} can be graded")
        raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in, "
                          f"or problem folders {', '.join(PROBLEMS)} holding such tests")
    return Contest(tuple(problems), False, tuple(left_out))


def ranked_by_verdict(contest):
    """The contest with each problem whose judge gives a verdict on the whole ranked by it."""
    return replace(contest, problems=tuple(replace(p, score=p.score.by_verdict()) for p in contest.problems))


def check_references(contest, folder_name):
    for problem in contest.problems:
        if not problem.made_references:
            continue
        for d in problem.tests:
            if not os.path.isfile(problem.reference(d)):
                raise LayoutError(f"reference {problem.reference(d)} is missing: "
                                  f"run 'evalueaza references {folder_name}' first")


@dataclass(frozen=True)
class Entry:
    kind: str         # "program", "source", "answers" (a folder of answers alone), "absent" or
                      # "two" (two files for one problem: neither graded)
    path: str = ""
    paths: tuple = ()  # for "two": every candidate
    answers: str = ""  # a folder of answers handed in beside the program or source, or as the entry

    @property
    def file_name(self):
        """The name of what was handed in, or of each of two: "medii.c, medii.cpp"."""
        if self.paths:
            return ", ".join(os.path.basename(p) for p in self.paths)
        names = [os.path.basename(self.path)] if self.path and self.kind != "answers" else []
        return ", ".join(names + ([os.path.basename(self.answers) + "/"] if self.answers else []))


@dataclass(frozen=True)
class Contestant:
    name: str
    entries: dict = field(default_factory=dict)   # problem name -> Entry


def _listed(folder):
    """A folder's entries, hidden ones (a leading dot) left out, in order."""
    try:
        return sorted(name for name in os.listdir(folder) if not name.startswith("."))
    except OSError as error:
        raise LayoutError(f"cannot read {folder}: {error.strerror}") from None


def _expected(problem):
    if not problem.programs:
        return f"a folder {problem.name}/ of its answers (output_000.txt, ...)"
    sources = ", ".join(f"{problem.name}{suffix}" for suffix in SUFFIXES)
    folder = f", a folder {problem.name}/ of answers" if problem.handed else ""
    return f"{problem.name}, {sources}{folder}"


def _entries(folder, problems, left_out, leave_out):
    """What a contestant's folder holds for each problem; each file taken by no
    problem is left out, with why."""
    by_lower = {p.name.lower(): p for p in problems}
    not_graded = {name.lower(): name for name, _ in left_out}
    found = {p.name: [] for p in problems}
    answers = {}
    names = _listed(folder)
    if not names:
        leave_out(folder, "an empty folder")
    for name in names:
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        stem, suffix = os.path.splitext(name)
        named = (stem if language_of(name) else name).lower()  # the problem it is named for, if any
        source = language_of(name) is not None and named in by_lower
        program = name.lower() in by_lower
        problem = by_lower.get(named if source else name.lower())
        if problem is None and named in not_graded:
            leave_out(path, f"problem {not_graded[named]} is not graded (said above)")
        elif stat.S_ISLNK(mode):
            leave_out(path, "a symbolic link (never followed): hand in the file itself")
        elif stat.S_ISDIR(mode) and program and problem.handed:
            answers[problem.name] = os.path.abspath(path)
        elif not stat.S_ISREG(mode):
            leave_out(path, "not a file")
        elif not (source or program):
            leave_out(path, "a file of no known kind: expected " + "; ".join(_expected(p) for p in problems))
        elif not problem.programs:
            leave_out(path, f"{problem.name} takes answers, not a program: hand in {_expected(problem)}")
        elif source and problem.languages and language_of(name) not in problem.languages:
            leave_out(path, f"{problem.name} takes entries in {', '.join(problem.languages)} only")
        elif source and problem.code_limit and os.path.getsize(path) > problem.code_limit * 1024:
            leave_out(path, f"{problem.name} takes sources of at most {problem.code_limit} KiB: this one is "
                            f"{os.path.getsize(path)} bytes")
        elif program and not mode & 0o111:
            leave_out(path, "a program without its execute bit (chmod +x)")
        else:
            found[problem.name].append(Entry("source" if source else "program", os.path.abspath(path)))
    entries = {}
    for problem, taken in found.items():
        folder_of_answers = answers.get(problem, "")
        if not taken:
            entries[problem] = Entry("answers", folder_of_answers, answers=folder_of_answers) if folder_of_answers \
                else Entry("absent")
        elif len(taken) == 1:
            entries[problem] = Entry(taken[0].kind, taken[0].path, answers=folder_of_answers)
        else:
            paths = tuple(e.path for e in taken)
            entries[problem] = Entry("two", paths[0], paths)
            leave_out(" and ".join(os.path.join(folder, os.path.basename(p)) for p in paths),
                      f"two files for {problem}: neither is graded")
    return entries


def contestants(folder, contest, warn):
    """The contestants in folder, by name; what cannot be one is reported and left out."""
    if not os.path.isdir(folder):
        raise LayoutError(f"contestants folder {folder} not found")
    found = []

    def leave_out(path, why):
        warn(f"left out: {path}: {why}")

    for name in _listed(folder):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISDIR(mode):
            found.append(Contestant(name, _entries(path, contest.problems, contest.left_out, leave_out)))
        elif not contest.single:
            warn(f"{path} is a file, not a contestant's folder: {name} is not graded")
        elif not stat.S_ISREG(mode):
            warn(f"{path} is not a regular file: {name} is not graded")
        elif not mode & 0o111:
            warn(f"{path} is not executable: {name} is not graded")
        else:
            found.append(Contestant(name, {"medii": Entry("program", os.path.abspath(path))}))
    return found


_SHOWN = {"program": ("program", "programs"), "source": ("source", "sources"),
          "answers": ("folder of answers", "folders of answers")}


def summary(folder, contest, found, warn):
    """One line: the contestants found, and what each problem was handed in as."""
    parts = []
    for p in contest.problems:
        kinds = [c.entries[p.name].kind for c in found if p.name in c.entries]
        counts = [(kinds.count(kind), kind) for kind in _SHOWN]
        what = ", ".join(f"{n} {_SHOWN[kind][n != 1]}" for n, kind in counts if n)
        parts.append(f"{p.name} {sum(n for n, _ in counts)}" + (f" ({what})" if what else ""))
    warn(f"{len(found)} contestant{'s' if len(found) != 1 else ''} in {folder}; handed in: " + ", ".join(parts))
