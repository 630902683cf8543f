"""The contest folder and the contestants folder, as the organiser lays them out.

A contest of several problems:

  CONTEST/<problem>/<d>/<problem>.in    one folder per test, d a digit; problem
                                        medii, concurs or banda (any of them)
  CONTEST/<problem>/<d>/<d>.OK          its reference (evalueaza references makes it)
  CONTESTANTS/<name>/<problem>          an executable handed in for the problem,
  CONTESTANTS/<name>/<problem>.c|.cpp   or its source, which evalueaza compiles

or the averages problem alone:

  TESTS/<d>/medii.in, TESTS/<d>/<d>.OK
  CONTESTANTS/<name>                    one executable per contestant (or a
                                        folder as above)
"""

import os
import stat
from dataclasses import dataclass, field

# Each problem: its files and the kit's programs that solve and check it.
PROBLEMS = {
    "medii": ("medii.in", "medii.out", "verificator"),
    "concurs": ("concurs.in", "concurs.out", "verificator_concurs"),
    "banda": ("banda.in", "banda.out", "verificator_banda"),
}
SOURCES = (".cpp", ".c")


class LayoutError(Exception):
    """Something the organiser must fix before anything can be graded."""


@dataclass(frozen=True)
class Problem:
    name: str         # the kit's solver for it
    input: str        # the file a solver reads
    output: str       # the file a solver writes
    checker: str      # the kit's checker program
    folder: str       # where its tests are
    tests: tuple      # the test digits, in order

    def test_input(self, d):
        return os.path.join(self.folder, d, self.input)

    def reference(self, d):
        return os.path.join(self.folder, d, d + ".OK")


@dataclass(frozen=True)
class Contest:
    problems: tuple   # of Problem, in the order of PROBLEMS
    single: bool      # the averages problem alone, in the old layout


def _problem(name, folder, warn, single=False):
    digits = []
    for d in sorted(os.listdir(folder)):
        if len(d) != 1 or not d.isdigit() or not os.path.isdir(os.path.join(folder, d)):
            continue
        if os.path.isfile(os.path.join(folder, d, PROBLEMS[name][0])):
            digits.append(d)
        else:
            of = "" if single else f" of {name}"
            warn(f"test {d}{of} has no {PROBLEMS[name][0]}: left out")
    return Problem(name, *PROBLEMS[name], folder, tuple(digits))


def contest(folder, warn):
    """The problems of a contest folder; a problem without tests is reported and left out."""
    if not os.path.isdir(folder):
        raise LayoutError(f"tests folder {folder} not found")
    entries = os.listdir(folder)
    if any(len(e) == 1 and e.isdigit() for e in entries) and not any(p in entries for p in PROBLEMS):
        averages = _problem("medii", folder, warn, single=True)
        if not averages.tests:
            raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in")
        return Contest((averages,), True)
    problems = []
    for name in PROBLEMS:
        path = os.path.join(folder, name)
        if not os.path.isdir(path):
            continue
        problem = _problem(name, path, warn)
        if problem.tests:
            problems.append(problem)
        else:
            warn(f"problem {name} has no tests: left out")
    if not problems:
        raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in, "
                          f"or problem folders {', '.join(PROBLEMS)} holding such tests")
    return Contest(tuple(problems), False)


def check_references(contest, folder_name):
    for problem in contest.problems:
        for d in problem.tests:
            if not os.path.isfile(problem.reference(d)):
                raise LayoutError(f"reference {problem.reference(d)} is missing: "
                                  f"run 'evalueaza references {folder_name}' first")


@dataclass(frozen=True)
class Entry:
    kind: str         # "program", "source" or "absent"
    path: str = ""


@dataclass(frozen=True)
class Contestant:
    name: str
    entries: dict = field(default_factory=dict)   # problem name -> Entry


def _regular(path):
    try:
        return stat.S_ISREG(os.lstat(path).st_mode)
    except FileNotFoundError:
        return False


def _entry(folder, problem):
    program = os.path.join(folder, problem)
    if _regular(program) and os.access(program, os.X_OK):
        return Entry("program", os.path.abspath(program))
    for suffix in SOURCES:
        source = program + suffix
        if _regular(source):
            return Entry("source", os.path.abspath(source))
    return Entry("absent")


def contestants(folder, contest, warn):
    """The contestants in folder, by name; what cannot be one is reported and left out."""
    if not os.path.isdir(folder):
        raise LayoutError(f"contestants folder {folder} not found")
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISDIR(mode):
            found.append(Contestant(name, {p.name: _entry(path, p.name) for p in contest.problems}))
        elif not contest.single:
            warn(f"{path} is a file, not a contestant's folder: {name} is not graded")
        elif not stat.S_ISREG(mode):
            warn(f"{path} is not a regular file: {name} is not graded")
        elif not mode & 0o111:
            warn(f"{path} is not executable: {name} is not graded")
        else:
            found.append(Contestant(name, {"medii": Entry("program", os.path.abspath(path))}))
    return found
