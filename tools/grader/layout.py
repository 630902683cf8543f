"""The contest folder and the contestants folder, as the organiser lays them out.

  TESTS/<d>/medii.in     one folder per test, d a digit
  TESTS/<d>/<d>.OK       its reference answer (evalueaza references makes it)
  CONTESTANTS/<name>     one executable per contestant, named after them
"""

import os
import stat
from dataclasses import dataclass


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


def averages_problem(folder, warn):
    """The averages problem whose tests are in folder; a test without medii.in is left out."""
    if not os.path.isdir(folder):
        raise LayoutError(f"tests folder {folder} not found")
    digits = []
    for d in sorted(os.listdir(folder)):
        if len(d) != 1 or not d.isdigit() or not os.path.isdir(os.path.join(folder, d)):
            continue
        if os.path.isfile(os.path.join(folder, d, "medii.in")):
            digits.append(d)
        else:
            warn(f"test {d} has no medii.in: left out")
    if not digits:
        raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in")
    return Problem("medii", "medii.in", "medii.out", "verificator", folder, tuple(digits))


def check_references(problem, folder_name):
    for d in problem.tests:
        if not os.path.isfile(problem.reference(d)):
            raise LayoutError(f"reference {problem.reference(d)} is missing: "
                              f"run 'evalueaza references {folder_name}' first")


@dataclass(frozen=True)
class Contestant:
    name: str
    program: str      # the executable handed in


def contestants(folder, warn):
    """The contestants in folder, by name; what is not a regular executable file is reported."""
    if not os.path.isdir(folder):
        raise LayoutError(f"contestants folder {folder} not found")
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISDIR(mode):
            continue
        if not stat.S_ISREG(mode):
            warn(f"{path} is not a regular file: {name} is not graded")
        elif not mode & 0o111:
            warn(f"{path} is not executable: {name} is not graded")
        else:
            found.append(Contestant(name, os.path.abspath(path)))
    return found
