"""A CMS task in the italy_yaml form, read as CMS's own loader reads it, and
graded where it stands.

  task.yaml               name; time_limit (or timeout, s), memory_limit (or
                          memlimit, MiB); infile, outfile (absent: input.txt,
                          output.txt; empty: standard streams); total_value;
                          score_precision; n_input; score_type with
                          score_type_parameters (taken only with n_input);
                          output_only; output_only_testcases and
                          output_optional_testcases
  gen/GEN                 one line a test (#COPY: lines too); "# ST: points"
                          opens a subtask of the tests after it (GroupMin)
  input/input<i>.txt      the tests, i from 0 (CMS's codenames: %03d)
  output/output<i>.txt    their references
  check/checker           or cor/correttore: run as checker input.txt
                          correct_output.txt user_output.txt, the outcome on its
                          standard output, its message on standard error;
                          without one, CMS's comparison that ignores white
                          space. A task that ships only check/checker.c or .cpp
                          has it built.
  sol/grader.<ext>        compiled with the contestant's <task>.<ext>, and the
                          headers (.h) of sol/, for an entry in that language

An output-only task's entry is a folder <task>/ of output_<codename>.txt files.
"""

import json
import os
import re
import tempfile
from dataclasses import dataclass, replace

from .. import languages, runs
from ..sandbox import Run
from ..scoring import Sum, cms_groups
from ..store import digest, file_digest
from ..verdicts import JUDGE_ERROR, OK, TIME_LIMIT, CheckerFailed
from .common import FormatError, Problem, limits_for_checker, read_answer, read_yaml, run_checker

NAME = "cms"
# CMS's stock messages, which a checker asks for with "translate:<name>".
TRANSLATED = {"success": "Output is correct", "partial": "Output is partially correct",
              "wrong": "Output isn't correct"}
NOT_HANDED_IN_TEXT = "File not submitted"
# A Communication task's processes at most: each takes two of the descriptors a run is given.
MOST_PROCESSES = 7
# What CMS refuses in a checker's message: control characters, and these.
_BAD_MESSAGE = re.compile("[\x00-\x08\x0a-\x1f\x7f-\xbf]")


def is_own(folder):
    return os.path.isfile(os.path.join(folder, "task.yaml"))


def codename(i):
    return "%03d" % i


def _number(conf, keys, kind, path):
    for key in keys:
        if conf.get(key) is not None:
            try:
                value = kind(conf[key])
            except (TypeError, ValueError):
                raise FormatError(f"{path}: {key} {conf[key]!r} is not a number") from None
            if not value > 0:
                raise FormatError(f"{path}: {key} must be above 0")
            return value
    return None


def _gen(path):
    """The tests and subtasks of gen/GEN, as CMS's loader counts them: (the
    number of tests, [[points, tests], ...] or None where it opens none)."""
    subtasks, tests, points = [], 0, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            command, hash_sign, comment = line.strip().partition("#")
            command, comment = command.strip(), comment.strip()
            if not hash_sign:
                tests += 1 if command else 0
                continue
            flags = [bool(command), comment.startswith("COPY:"), comment.startswith("ST:")]
            if sum(flags) > 1:
                raise FormatError(f"{path}:{number}: a test and a command on one line")
            if flags[0] or flags[1]:
                tests += 1
            if flags[2]:
                if points is not None:
                    subtasks.append([points, tests])
                elif tests:
                    raise FormatError(f"{path}:{number}: tests before the first subtask")
                tests = 0
                try:
                    points = int(comment[3:].strip())
                except ValueError:
                    raise FormatError(f"{path}:{number}: the subtask's points are not a whole number") from None
    if points is None:
        return tests, None
    subtasks.append([points, tests])
    return sum(t for _, t in subtasks), subtasks


def _score(conf, folder, path, warn):
    """(the number of tests, the score type's name, its parameters), as CMS's
    loader decides them."""
    if all(key in conf for key in ("score_type", "score_type_parameters", "n_input")):
        return _count(conf["n_input"], path), str(conf["score_type"]), conf["score_type_parameters"]
    if "score_type" in conf or "score_type_parameters" in conf:
        warn(f"{path}: score_type and score_type_parameters are ignored without n_input, as CMS ignores them")
    total = conf.get("total_value", 100.0)
    if isinstance(total, bool) or not isinstance(total, (int, float)):
        raise FormatError(f"{path}: total_value {total!r} is not a number")
    gen = os.path.join(folder, "gen", "GEN")
    if os.path.isfile(gen):
        try:
            tests, subtasks = _gen(gen)
        except (OSError, UnicodeDecodeError) as error:
            raise FormatError(f"cannot read {gen}: {error}") from None
        if "n_input" in conf and _count(conf["n_input"], path) != tests:
            raise FormatError(f"{path}: n_input is {conf['n_input']}, but {gen} makes {tests} tests")
        if subtasks is None:
            return tests, "Sum", float(total) / tests if tests else 0.0
        if sum(points for points, _ in subtasks) != 100:
            raise FormatError(f"{gen}: the subtasks' points add up to {sum(p for p, _ in subtasks)}, not 100")
        return tests, "GroupMin", subtasks
    if "n_input" not in conf:
        raise FormatError(f"{path}: no n_input and no gen/GEN: the number of tests is not known")
    tests = _count(conf["n_input"], path)
    return tests, "Sum", float(total) / tests if tests else 0.0


def _count(value, path):
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise FormatError(f"{path}: n_input {value!r} is not a number of tests")
    return value


def _codenames(conf, key, tests, path):
    """The codenames listed in "1, 3" form."""
    text = conf.get(key)
    if text is None or text == "":
        return set()
    try:
        chosen = {codename(int(x.strip())) for x in str(text).split(",")}
    except ValueError:
        raise FormatError(f"{path}: {key} {text!r} is not a list of test numbers") from None
    unknown = sorted(chosen - {codename(i) for i in range(tests)})
    if unknown:
        raise FormatError(f"{path}: {key} names test {unknown[0]}, which the task does not have")
    return chosen


def _sol(folder, prefix):
    """What sol/ holds to compile with an entry: (its headers as ((name, path),
    ...), {language: sol/<prefix>.<ext>'s name} for each language that has one)."""
    sol = os.path.join(folder, "sol")
    names = sorted(n for n in os.listdir(sol) if os.path.isfile(os.path.join(sol, n))) if os.path.isdir(sol) else []
    headers = tuple((n, os.path.join(sol, n)) for n in names if n.endswith(".h"))
    return headers, {language: prefix + row.suffixes[0] for language, row in languages.LANGUAGES.items()
                     if prefix + row.suffixes[0] in names}


def _graders(folder):
    """((language, files, sources before the entry's), ...) of sol/grader.<ext>."""
    headers, graders = _sol(folder, "grader")
    return tuple((language, headers + ((name, os.path.join(folder, "sol", name)),), (name,))
                 for language, name in graders.items())


def _shipped(folder, paths, name):
    """A judge's program of the task: (the one shipped at the first of paths
    there, or "", and ((name, path), ...) of check/<name>.cpp or .c with the
    headers of check/, to build), or None where there is neither."""
    for path in paths:
        if os.path.exists(os.path.join(folder, path)):
            return os.path.join(folder, path), ()
    check = os.path.join(folder, "check")
    for suffix in (".cpp", ".c"):
        if os.path.isfile(os.path.join(check, name + suffix)):
            names = [n for n in sorted(os.listdir(check)) if n.endswith(".h") or n == name + suffix]
            return "", tuple((n, os.path.join(check, n)) for n in names)
    return None


def _checker(folder):
    """(the checker shipped, or "", and ((name, path), ...) of a source to build)."""
    return _shipped(folder, ("check/checker", "cor/correttore"), "checker") or ("", ())


def _manager(folder):
    """(the manager shipped, or "", ((name, path), ...) of a source to build),
    or None for a task without one."""
    return _shipped(folder, ("check/manager", "cor/manager"), "manager")


def _communication(conf, folder, path, warn, manager):
    """A Communication task's manager ((shipped, sources) of _manager), and
    what is compiled with an entry: as CMS's loader decides them (a stub makes
    fifo_io the default)."""
    manager, sources = manager
    processes = conf.get("num_processes", 1)
    if isinstance(processes, bool) or not isinstance(processes, int) or not 1 <= processes <= MOST_PROCESSES:
        raise FormatError(f"{path}: num_processes {processes!r}: from 1 to {MOST_PROCESSES} are graded")
    io = conf.get("user_io")
    if io is not None and io not in ("std_io", "fifo_io"):
        warn(f"{path}: user_io {io!r} is neither std_io nor fifo_io: ignored, as CMS ignores it")
        io = None
    sol = os.path.join(folder, "sol")
    headers, stubs = _sol(folder, "stub")
    # With a stub, it is compiled before the entry; without, the entry alone, the headers beside it.
    compiled = tuple((language, headers + (((stubs[language], os.path.join(sol, stubs[language])),)
                                           if stubs else ()), (stubs[language],) if stubs else ())
                     for language in languages.LANGUAGES if not stubs or language in stubs)
    return Manager(manager, sources, processes, (io or ("fifo_io" if stubs else "std_io")) == "fifo_io"), compiled


def load(name, folder, warn):
    path = os.path.join(folder, "task.yaml")
    conf = read_yaml(path)
    tests, score_type, parameters = _score(conf, folder, path, warn)
    if tests == 0:
        raise FormatError(f"{path}: the task has no tests")
    files = []
    for i in range(tests):
        given = os.path.join(folder, "input", f"input{i}.txt")
        wanted = os.path.join(folder, "output", f"output{i}.txt")
        for each in (given, wanted):
            if not os.path.isfile(each):
                raise FormatError(f"{folder}: the task has {tests} tests, but no {os.path.relpath(each, folder)}")
        files.append((str(i), given, wanted))
    precision = conf.get("score_precision", 0)
    if isinstance(precision, bool) or not isinstance(precision, int) or precision < 0:
        raise FormatError(f"{path}: score_precision {precision!r} is not a number of decimals")
    codenames = {codename(i): str(i) for i in range(tests)}
    if score_type == "Sum":
        if isinstance(parameters, bool) or not isinstance(parameters, (int, float)):
            raise FormatError(f"{path}: Sum takes the points of one test, not {parameters!r}")
        score = Sum(float(parameters), tests, precision)
    elif score_type in ("GroupMin", "GroupMul", "GroupThreshold"):
        if not isinstance(parameters, list):
            raise FormatError(f"{path}: {score_type} takes a list of groups, not {parameters!r}")
        score, why = cms_groups(score_type, parameters, codenames, precision)
        if score is None:
            raise FormatError(f"{path}: {score_type}: {why}")
    else:
        raise FormatError(f"{path}: score_type {score_type} is not one that is graded "
                          "(Sum, GroupMin, GroupMul, GroupThreshold)")
    checker, sources = _checker(folder)
    infile, outfile = conf.get("infile", "input.txt"), conf.get("outfile", "output.txt")
    infile, outfile = str(infile or ""), str(outfile or "")
    for each in (infile, outfile):
        if "/" in each or each in (".", ".."):
            raise FormatError(f"{path}: {each!r} is not a file name")
    labels = tuple((str(i), codename(i)) for i in range(tests))
    handed = tuple((str(i), f"output_{codename(i)}.txt") for i in range(tests))
    time = _number(conf, ("time_limit", "timeout"), float, path)
    memory = _number(conf, ("memory_limit", "memlimit"), int, path)
    if conf.get("output_only", False):
        judge = CmsJudge(checker, sources, outfile or "output.txt")
        return Problem(name, NAME, folder, infile, outfile, tuple(files), judge, score, labels=labels,
                       handed=handed, only_handed=tuple(d for d, _, _ in files), programs=False)
    talking = _manager(folder)
    if talking is not None:
        manager, compiled = _communication(conf, folder, path, warn, talking)
        return Problem(name, NAME, folder, "", "", tuple(files), manager, score, time, memory, labels=labels,
                       graders=compiled, talks=True)
    only = _codenames(conf, "output_only_testcases", tests, path)
    optional = _codenames(conf, "output_optional_testcases", tests, path) | only
    judge = CmsJudge(checker, sources, outfile or "output.txt", says_how=bool(optional))
    return Problem(name, NAME, folder, infile, outfile, tuple(files), judge, score, time, memory, labels=labels,
                   graders=_graders(folder), handed=tuple((d, n) for d, n in handed if codename(int(d)) in optional),
                   only_handed=tuple(codenames[c] for c in sorted(only)))


def _lines(data):
    """Lines as CMS reads them: each ends at a newline, the last maybe not."""
    return data.split(b"\n") if not data.endswith(b"\n") else data[:-1].split(b"\n")


_WHITES = b" \t\n\x0b\x0c\r"


def white_diff(answer, reference):
    """CMS's comparison: line by line, the same words however spaced; lines of
    white space only may follow the end of either. (equal, what differs)."""
    mine, theirs = (_lines(answer) if answer else []), (_lines(reference) if reference else [])
    for line in range(max(len(mine), len(theirs))):
        a = mine[line] if line < len(mine) else None
        b = theirs[line] if line < len(theirs) else None
        if a is None or b is None:
            if (a or b"").strip(_WHITES):
                return False, "Contestant output too long"
            if (b or b"").strip(_WHITES):
                return False, "Contestant output too short"
            continue
        a, b = b" ".join(a.split()), b" ".join(b.split())
        if a != b:
            return False, f"Expected `{b[:100].decode('utf-8', 'backslashreplace')}`, found " \
                          f"`{a[:100].decode('utf-8', 'backslashreplace')}` on line {line + 1}"
    return True, None


def checker_message(text):
    """The first line a checker wrote on standard error, as CMS shows it."""
    if _BAD_MESSAGE.search(text):
        raise CheckerFailed(f"the checker's message holds a character CMS refuses ({text[:40]!r})")
    if text.startswith("translate:"):
        return TRANSLATED.get(text[len("translate:"):].strip(), text)
    return text


@dataclass(frozen=True)
class CmsJudge:
    checker: str       # the checker shipped, or "" (built from sources, or the white diff)
    sources: tuple     # ((name, path), ...): the checker's source and headers, to build
    output: str        # the file the program was to write, for the message of one never written
    # Batch and output (tests that take answers handed in): the checker is told
    # which way each answer came, as a fourth argument, "batch" or "outputonly".
    says_how: bool = False
    called = "checker"

    def key(self, kit_bin, program):
        if program:
            return digest("built checker", file_digest(program))
        return file_digest(self.checker) if self.checker else "white diff"

    def test_key(self, d):
        return ""

    def check(self, context, problem, d, answer):
        """(outcome 0.0 to 1.0, message, accepted: an outcome of 1)."""
        value, message = self._outcome(context, problem, d, answer)
        return value, message, value == 1.0

    def _outcome(self, context, problem, d, answer):
        if answer is None:
            return 0.0, (NOT_HANDED_IN_TEXT if d in problem.only_handed or not problem.programs else
                         f"Evaluation didn't produce file {self.output}")
        program = context.program or self.checker
        if not program:
            with open(problem.reference(d), "rb") as f:
                right, _ = white_diff(read_answer(answer), f.read())
            return (1.0, TRANSLATED["success"]) if right else (0.0, TRANSLATED["wrong"])
        inputs = {"input.txt": problem.test_input(d), "correct_output.txt": problem.reference(d),
                  "user_output.txt": answer}
        how = ["outputonly" if d in problem.only_handed else "batch"] if self.says_how else []
        ran = run_checker(context.sandbox, context.slot, program, inputs,
                          ["input.txt", "correct_output.txt", "user_output.txt"] + how, context.seconds,
                          stdout="outcome", stderr="message", collect=("outcome", "message"))
        if ran.exit_code != 0:
            raise CheckerFailed(f"the checker exited with status {ran.exit_code}")
        return outcome_of(ran.files.get("outcome", b""), ran.files.get("message", b""), "checker")


def outcome_of(stdout, stderr, who):
    """(outcome, message) from what a checker or a manager wrote: the outcome on
    the first line of its standard output, the message on that of its standard
    error, as CMS reads them."""
    try:
        text = stdout.decode("utf-8").split("\n")[0].strip()
        message = stderr.decode("utf-8").split("\n")[0].strip()
    except UnicodeDecodeError:
        raise CheckerFailed(f"the {who} wrote what is not UTF-8 text") from None
    try:
        outcome = float(text)
    except ValueError:
        raise CheckerFailed(f"the {who} wrote no outcome ({text[:40]!r})") from None
    # CMS would take any number; one outside 0..1 is a checker's mistake, not points.
    if not 0.0 <= outcome <= 1.0:
        raise CheckerFailed(f"the {who} gave outcome {text[:40]} with status 0")
    return outcome, checker_message(message)


@dataclass(frozen=True)
class Manager:
    """A Communication task's manager, which talks to the contestant's
    processes through a pair of pipes each and gives the outcome."""
    manager: str       # the manager shipped, or "" (built from sources)
    sources: tuple     # ((name, path), ...): its source and headers, to build
    processes: int     # of the contestant's program, each with its pipes
    fifo_io: bool      # the processes get the pipes' paths as arguments, else as their standard streams
    called = "manager"

    def key(self, kit_bin, program):
        return digest("manager", self.processes, self.fifo_io, file_digest(program or self.manager))

    def test_key(self, d):
        return ""

    def check(self, context, problem, d, answer):
        """(outcome, message, accepted) from what the manager said, as kept."""
        return self._judged(read_answer(answer))

    @staticmethod
    def _judged(kept):
        said = json.loads(kept)
        value, message = outcome_of(said["outcome"].encode(), said["message"].encode(), "manager")
        return value, message, value == 1.0

    def talk(self, context, problem, d, entry):
        """The manager and the contestant's processes at once, as CMS's
        Communication runs them: the manager as manager to_0 from_0 [to_1
        from_1 ...] with the test as its standard input; each process on its
        pair's ends, as its standard streams or (fifo_io) as the paths of
        its arguments (from the manager first), with its index last where
        there are several. (the processes' Run, what the manager said as kept
        bytes or None, the check or None): the manager's failure is the
        judge's fault; a process that failed, or all of them past the time
        limit together, gets 0; else the manager's outcome."""
        users, streams, args = [], {}, []
        limits = entry["limits"]
        for i in range(self.processes):
            to_manager, from_manager = runs.pipe(context.sandbox, context.slot), runs.pipe(context.sandbox, context.slot)
            mine = {FIRST_PIPE + 2 * i: to_manager[0], FIRST_PIPE + 2 * i + 1: from_manager[1]}
            streams.update(mine)
            args += [f"/dev/fd/{n}" for n in mine]
            if self.fifo_io:
                theirs, their_args = {FIRST_PIPE: from_manager[0], FIRST_PIPE + 1: to_manager[1]}, [
                    f"/dev/fd/{FIRST_PIPE}", f"/dev/fd/{FIRST_PIPE + 1}"]
            else:
                theirs, their_args = {0: from_manager[0], 1: to_manager[1]}, []
            users.append(dict(entry, collect={}, streams=theirs,
                              args=entry["args"] + their_args + ([str(i)] if self.processes > 1 else [])))
        seconds = max(self.processes * (limits.time + 1.0), context.seconds)
        manager_limits = replace(limits_for_checker(seconds), wall_factor=(limits.wall + 1.0) / seconds)
        with tempfile.TemporaryDirectory(prefix="evalueaza-manager-") as scratch:
            wanted = {name: os.path.join(scratch, name) for name in ("outcome", "message")}
            *ended, manager = runs.together(context.sandbox, context.slot, users + [dict(
                program=context.program or self.manager, inputs={"input.txt": problem.test_input(d)},
                collect=wanted, limits=manager_limits, args=args, stdin="input.txt", stdout="outcome",
                stderr="message", streams=streams)])
            if manager.verdict == JUDGE_ERROR:
                return manager, None, None
            if manager.verdict != OK or manager.exit_code != 0:
                return Run(JUDGE_ERROR, f"the manager ended: {manager.describe()}"), None, None
            said = {}
            for name, path in wanted.items():
                with open(path, "rb") as f:
                    said[name] = f.read().decode("utf-8", "replace") if manager.collected.get(name) == "present" \
                        else ""
        run = _together(ended, limits)
        if run.verdict != OK:
            return run, None, None
        kept = json.dumps(said, indent=1).encode() + b"\n"
        try:
            return run, kept, self._judged(kept)
        except CheckerFailed as fault:
            return run, kept, (None, str(fault), None)


# The descriptors of the first pipe a manager or a fifo_io process is given
# (past 3, where a script's own descriptor stays).
FIRST_PIPE = 5


def _together(ended, limits):
    """One Run of the contestant's processes: the first that failed, or all of
    them, their CPU time added, a time limit when that reaches the limit."""
    failed = next((r for r in ended if r.verdict != OK), None)
    cpu = sum(r.cpu for r in ended)
    run = replace(failed or ended[0], cpu=cpu, wall=max(r.wall for r in ended),
                  memory_kb=max(r.memory_kb for r in ended))
    if failed is None and cpu >= limits.time:
        run = replace(run, verdict=TIME_LIMIT, detail=f"{cpu:.3f} s of CPU in all its processes")
    return run
