"""Export: each problem of a contest as a task of another judge.

CMS, the "italy_yaml" task format that cmsImportTask -L italy_yaml reads:

  OUT/<problem>/task.yaml               file names, limits, tests, Sum 5 a test
  OUT/<problem>/input/input<i>.txt      the tests in order, LF line ends
  OUT/<problem>/output/output<i>.txt    their references; for medii after a
                                        first line "#test <d>"
  OUT/<problem>/check/checker           the kit's checker for CMS, static
  OUT/<problem>/statement/statement.pdf from CONTEST/<problem>/statement.pdf

The Kattis problem package format (its legacy version, as problemtools'
verifyproblem and DOMjudge read it):

  OUT/<problem>/problem.yaml            a scoring problem, custom validation
  OUT/<problem>/.timelimit              the time limit, for DOMjudge
  OUT/<problem>/problem_statement/      from CONTEST/<problem>/problem_statement/,
                                        or a stand-in to replace
  OUT/<problem>/data/secret/t<d>/       one group per test: t<d>.in, t<d>.ans
                                        (LF line ends) and its testdata.yaml
  OUT/<problem>/input_validators/kit/   the kit's input validator, one source
  OUT/<problem>/output_validators/kit/  the kit's checker for Kattis, one source
  OUT/<problem>/submissions/accepted/   the kit's solver on standard streams

The references come from the kit's solvers, as evalueaza references makes
them; the programs and sources from the kit's build (kit_single_source).
"""

import os
import shutil

from .kinds import kit

FORMATS = ("cms", "kattis")


class ExportError(Exception):
    pass


def _lf(data):
    return data.replace(b"\r\n", b"\n")


def _write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.chmod(path, mode)


def _built(kit_bin, name):
    """A program of the kit's build, and the one source it was built from."""
    program = kit.kit_program(kit_bin, name)
    source = os.path.join(kit_bin, "..", "single", name + ".cpp")
    if not os.path.isfile(source):
        raise ExportError(f"{source} not found: build the kit first (make)")
    return program, os.path.normpath(source)


def _dynamic(path):
    """Whether an ELF program needs a loader (has a PT_INTERP header)."""
    with open(path, "rb") as f:
        elf = f.read(1 << 16)
    if elf[:4] != b"\x7fELF" or elf[4] != 2:
        return True
    phoff = int.from_bytes(elf[32:40], "little")
    size, count = int.from_bytes(elf[54:56], "little"), int.from_bytes(elf[56:58], "little")
    return any(int.from_bytes(elf[phoff + i * size:phoff + i * size + 4], "little") == 3 for i in range(count))


def _tests(kit_bin, problem):
    """(digit, input, reference) of each test, LF line ends."""
    for d in problem.tests:
        with open(problem.test_input(d), "rb") as f:
            data = f.read()
        yield d, _lf(data), _lf(kit.reference_answer(kit_bin, problem, d))


def cms(kit_bin, problem, out, limits, warn):
    checker, _ = _built(kit_bin, "cms_checker_" + problem.name)
    if _dynamic(checker):
        warn(f"{checker} is not statically linked: CMS asks for a static checker (use the kit's release build)")
    tests = list(_tests(kit_bin, problem))
    for i, (d, data, reference) in enumerate(tests):
        _write(os.path.join(out, "input", f"input{i}.txt"), data)
        header = f"#test {d}\n".encode() if problem.name == "medii" else b""
        _write(os.path.join(out, "output", f"output{i}.txt"), header + reference)
    os.makedirs(os.path.join(out, "check"))
    shutil.copyfile(checker, os.path.join(out, "check", "checker"))
    os.chmod(os.path.join(out, "check", "checker"), 0o755)
    statement = os.path.join(problem.folder, "statement.pdf")
    if os.path.isfile(statement):
        os.makedirs(os.path.join(out, "statement"))
        shutil.copyfile(statement, os.path.join(out, "statement", "statement.pdf"))
    else:
        warn(f"{problem.name}: no statement ({statement} not found): the task has none, and CMS imports it "
             f"only with cmsImportTask --no-statement; add statement/statement.pdf to it first")
    _write(os.path.join(out, "task.yaml"), "\n".join([
        f"name: {problem.name}",
        f"title: {problem.name.capitalize()}",  # CMS warns when it equals the name
        f"infile: {problem.input}",
        f"outfile: {problem.output}",
        "primary_language: ro",  # of the statement; CMS would take it for Italian
        f"time_limit: {float(limits.time)}",
        f"memory_limit: {limits.memory}",
        f"n_input: {len(tests)}",
        "score_type: Sum",
        "score_type_parameters: 5",
        "token_mode: disabled",
        ""]))


_STAND_IN_STATEMENT = r"""\problemname{%(name)s}

%% A stand-in written by evalueaza export: replace it with the problem's statement.
The statement of this problem is handed out with the contest.

Your program reads the test from standard input and writes its answer to
standard output (where the contest's rules say \texttt{%(input)s} and
\texttt{%(output)s}).
"""


def _testdata(flags):
    # Every group spells out everything: DOMjudge inherits nothing from parent folders.
    lines = ["on_reject: continue", "grading: default", "grader_flags: always_accept sum", "accept_score: 5",
             "reject_score: 0", "range: 0 %d" % flags.pop("most")]
    lines += [f"{key}: {value}" for key, value in flags.items()]
    return "\n".join(lines) + "\n"


def kattis(kit_bin, problem, out, limits, warn):
    _, validator = _built(kit_bin, "kattis_checker_" + problem.name)
    _, input_validator = _built(kit_bin, "input_validator")
    _, solver = _built(kit_bin, problem.name + "_stdio")
    tests = list(_tests(kit_bin, problem))
    for d, data, reference in tests:
        group = os.path.join(out, "data", "secret", f"t{d}")
        _write(os.path.join(group, f"t{d}.in"), data)
        _write(os.path.join(group, f"t{d}.ans"), reference)
        _write(os.path.join(group, "testdata.yaml"), _testdata({
            "most": 5, "input_validator_flags": problem.name, "output_validator_flags": f"test {d}"}))
    _write(os.path.join(out, "data", "secret", "testdata.yaml"), _testdata({
        "most": 5 * len(tests), "input_validator_flags": problem.name, "output_validator_flags": ""}))
    _write(os.path.join(out, "data", "testdata.yaml"), _testdata({
        "most": 5 * len(tests), "input_validator_flags": problem.name, "output_validator_flags": ""}))
    shutil.copytree(os.path.dirname(validator), os.path.join(out, "output_validators", "kit"),
                    ignore=lambda folder, names: [n for n in names if n != os.path.basename(validator)])
    shutil.copytree(os.path.dirname(input_validator), os.path.join(out, "input_validators", "kit"),
                    ignore=lambda folder, names: [n for n in names if n != os.path.basename(input_validator)])
    os.makedirs(os.path.join(out, "submissions", "accepted"))
    shutil.copyfile(solver, os.path.join(out, "submissions", "accepted", problem.name + ".cpp"))

    statement = os.path.join(problem.folder, "problem_statement")
    if os.path.isdir(statement):
        shutil.copytree(statement, os.path.join(out, "problem_statement"))
    else:
        warn(f"{problem.name}: no statement ({statement} not found): the package holds a stand-in, "
             f"problem_statement/problem.en.tex, to replace")
        _write(os.path.join(out, "problem_statement", "problem.en.tex"), _STAND_IN_STATEMENT % {
            "name": problem.name, "input": problem.input, "output": problem.output})
    _write(os.path.join(out, "problem.yaml"), "\n".join([
        "source: evalueaza export",
        "license: permission",
        "rights_owner: the contest's organisers",
        "type: scoring",
        "validation: custom score",
        "grading:",
        "  show_test_data_groups: false",
        "limits:",
        f"  memory: {limits.memory}",
        f"  output: {limits.output}",
        ""]))
    _write(os.path.join(out, ".timelimit"), f"{limits.time:g}\n")


def export(kit_bin, contest, fmt, out, limits, warn, say):
    """Every problem of the contest into OUT/<problem>/, which must not exist yet."""
    if os.path.exists(out) and (not os.path.isdir(out) or os.listdir(out)):
        raise ExportError(f"{out} exists and is not an empty folder: give a new one")
    make = cms if fmt == "cms" else kattis
    for problem in contest.problems:
        if not problem.exportable:
            warn(f"problem {problem.name} is a {problem.kind} problem already: the export takes the kit's own")
            continue
        folder = os.path.join(out, problem.name)
        os.makedirs(folder)
        make(kit_bin, problem, folder, limits, warn)
        say(f"{folder}: {len(problem.tests)} tests, {fmt}")
