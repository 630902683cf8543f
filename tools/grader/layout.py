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

or the averages problem alone:

  TESTS/<d>/medii.in, TESTS/<d>/<d>.OK
  CONTESTANTS/<name>                    one executable per contestant (or a
                                        folder as above)
"""

import os
import stat
from dataclasses import dataclass, field

from .kinds import cms, kattis
from .kinds.common import FormatError

# Each problem: its files and the kit's programs that solve and check it.
PROBLEMS = {
    "medii": ("medii.in", "medii.out", "verificator"),
    "concurs": ("concurs.in", "concurs.out", "verificator_concurs"),
    "banda": ("banda.in", "banda.out", "verificator_banda"),
}
# A source's language, by its suffix in lower case.
LANGUAGES = {".c": "c", ".cpp": "c++", ".cc": "c++", ".cxx": "c++"}


def language_of(path):
    return LANGUAGES[os.path.splitext(path)[1].lower()]


class LayoutError(Exception):
    """Something the organiser must fix before anything can be graded."""


@dataclass(frozen=True)
class Problem:
    name: str         # the kit's solver for it; for another kind, its folder's name
    input: str        # the file a solver reads ("": standard input)
    output: str       # the file a solver writes ("": standard output)
    checker: str      # the kit's checker program ("" for another kind)
    folder: str       # where its tests are
    tests: tuple      # the tests' names (digits for the kit's), in order
    kind: str = "kit"  # or "kattis", "cms"
    files: tuple = ()  # another kind's tests: ((d, input, reference), ...)
    judged: object = None  # another kind's description: kinds.kattis.Package, kinds.cms.Task
    labels: tuple = ()     # ((d, where the test is in its folder), ...), where d alone says too little

    def test_input(self, d):
        if self.files:
            return next(i for t, i, _ in self.files if t == d)
        return os.path.join(self.folder, d, self.input)

    def reference(self, d):
        if self.files:
            return next(r for t, _, r in self.files if t == d)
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
    problems, others = [], []
    for name in sorted(entries):
        path = os.path.join(folder, name)
        if name.startswith(".") or not os.path.isdir(path) or (
                name in PROBLEMS and not cms.is_own(path) and not kattis.is_own(path)):
            continue  # the kit's own problems, found below
        try:
            if cms.is_own(path):
                judged, tests, infile, outfile = cms.load(name, path)
                others.append(Problem(name, infile, outfile, "", path, tuple(t[0] for t in tests), "cms", tests,
                                      judged))
            elif kattis.is_own(path):
                judged, tests, labels = kattis.load(name, path)
                others.append(Problem(name, "", "", "", path, tuple(t[0] for t in tests), "kattis", tests, judged,
                                      tuple(labels.items())))
            else:
                warn(f"left out: {path}: not a problem of the kit ({', '.join(PROBLEMS)}; names are in lower "
                     "case), a Kattis package (problem.yaml and data/) or a CMS task (task.yaml)")
        except FormatError as error:
            raise LayoutError(f"problem {name}: {error}") from None
    for name in PROBLEMS:
        path = os.path.join(folder, name)
        if not os.path.isdir(path) or any(p.name == name for p in others):
            continue
        problem = _problem(name, path, warn)
        if problem.tests:
            problems.append(problem)
        else:
            warn(f"problem {name} has no tests: left out")
    # The kit's names first, in the kit's order, whatever their kind (an export keeps them), then the others.
    problems = sorted(problems + others, key=lambda p: (list(PROBLEMS).index(p.name) if p.name in PROBLEMS
                                                         else len(PROBLEMS), p.name))
    if not problems:
        raise LayoutError(f"no tests in {folder}: expected folders 0, 1, ... each with a medii.in, "
                          f"or problem folders {', '.join(PROBLEMS)} holding such tests")
    return Contest(tuple(problems), False)


def check_references(contest, folder_name):
    for problem in contest.problems:
        if problem.kind != "kit":
            continue
        for d in problem.tests:
            if not os.path.isfile(problem.reference(d)):
                raise LayoutError(f"reference {problem.reference(d)} is missing: "
                                  f"run 'evalueaza references {folder_name}' first")


@dataclass(frozen=True)
class Entry:
    kind: str         # "program", "source", "absent" or "two" (two files for one problem: neither graded)
    path: str = ""
    paths: tuple = ()  # for "two": every candidate

    @property
    def file_name(self):
        """The name of the file handed in, or of each of two: "medii.c, medii.cpp"."""
        return ", ".join(os.path.basename(p) for p in self.paths) or os.path.basename(self.path)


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


def _entries(folder, problems, leave_out):
    """What a contestant's folder holds for each problem; each file taken by no
    problem is left out, with why."""
    by_lower = {p.lower(): p for p in problems}
    found = {p: [] for p in problems}
    names = _listed(folder)
    if not names:
        leave_out(folder, "an empty folder")
    for name in names:
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        stem, suffix = os.path.splitext(name)
        source = suffix.lower() in LANGUAGES and stem.lower() in by_lower
        program = name.lower() in by_lower
        if stat.S_ISLNK(mode):
            leave_out(path, "a symbolic link (never followed): hand in the file itself")
        elif not stat.S_ISREG(mode):
            leave_out(path, "not a file")
        elif not (source or program):
            leave_out(path, "a file of no known kind: expected " + ", ".join(
                f"{p}, {p}.c or {p}.cpp" for p in problems))
        elif program and not mode & 0o111:
            leave_out(path, "a program without its execute bit (chmod +x)")
        else:
            found[by_lower[stem.lower() if source else name.lower()]].append(
                Entry("source" if source else "program", os.path.abspath(path)))
    entries = {}
    for problem, taken in found.items():
        if not taken:
            entries[problem] = Entry("absent")
        elif len(taken) == 1:
            entries[problem] = taken[0]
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

    problems = [p.name for p in contest.problems]
    for name in _listed(folder):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISDIR(mode):
            found.append(Contestant(name, _entries(path, problems, leave_out)))
        elif not contest.single:
            warn(f"{path} is a file, not a contestant's folder: {name} is not graded")
        elif not stat.S_ISREG(mode):
            warn(f"{path} is not a regular file: {name} is not graded")
        elif not mode & 0o111:
            warn(f"{path} is not executable: {name} is not graded")
        else:
            found.append(Contestant(name, {"medii": Entry("program", os.path.abspath(path))}))
    return found


def summary(folder, contest, found, warn):
    """One line: the contestants found, and what each problem was handed in as."""
    parts = []
    for p in contest.problems:
        kinds = [c.entries[p.name].kind for c in found if p.name in c.entries]
        programs, sources = kinds.count("program"), kinds.count("source")
        what = ", ".join(f"{n} {kind}{'s' if n != 1 else ''}" for n, kind in ((programs, "program"),
                                                                             (sources, "source")) if n)
        parts.append(f"{p.name} {programs + sources}" + (f" ({what})" if what else ""))
    warn(f"{len(found)} contestant{'s' if len(found) != 1 else ''} in {folder}; handed in: " + ", ".join(parts))
