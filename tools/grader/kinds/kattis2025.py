"""A Kattis problem package in the format's version 2025-09 (and its draft
2023-07-draft, read as it), as spec/2025-09.md of the format says.

  problem.yaml              problem_format_version, type (a string or a list:
                            pass-fail, scoring, interactive), limits:
                            time_limit, memory, output, validation_time;
                            unknown keys are an error
  output_validator/         the one output validator: its own build and run
                            scripts, a Python 3 package or one Python 3
                            source, or C or C++ sources; run as validator input answer
                            feedback_dir/ [output_validator_args] < output,
                            42 accepted, 43 rejected, anything else a judge error
  data/sample, data/secret  the tests: a test case exists where its .in does,
                            with its .ans; <name>.files/ copied into the run's
                            folder, <name>.yaml (args, output_validator_args,
                            hint, description) over its group's
  data/secret/<group>/      a test data group, where it holds a test_group.yaml
                            (max_score, score_aggregation, require_pass, args,
                            output_validator_args)

Points: a scoring package as the format aggregates them (max_score, sum, min
or pass-fail groups, score.txt and score_multiplier.txt, require_pass); a
pass-fail package an equal share of 100 for each secret test accepted, beside
the judge's verdict.
"""

import json
import math
import os
import tempfile
from dataclasses import dataclass, replace

from .. import bundles
from ..languages import language_of
from ..sandbox import Run
from ..scoring import KattisPackageScore
from ..verdicts import JUDGE_ERROR, OK, CheckerFailed
from . import kattis
from .common import FormatError, Problem, read_yaml, run_checker

VERSIONS = kattis.LATER
# Processes a validator with its own run script may have at once: the script
# and what it starts (an interpreter, a program it built).
BUNDLE_PROCESSES = 16
KEYS = {"problem_format_version", "type", "name", "uuid", "version", "credits", "source", "license", "rights_owner",
        "embargo_until", "limits", "keywords", "languages", "allow_file_writing", "constants"}
TYPES = {"pass-fail", "scoring", "multi-pass", "interactive", "submit-answer"}
INCOMPATIBLE = ({"pass-fail", "scoring"}, {"multi-pass", "submit-answer"}, {"interactive", "submit-answer"})
GROUP_KEYS = {"max_score", "score_aggregation", "static_validation_score", "require_pass", "args",
              "input_validator_args", "static_validator_args", "output_validator_args", "input_visualizer_args",
              "output_visualizer_args", "full_feedback"}
TEST_KEYS = {"args", "input_validator_args", "output_validator_args", "input_visualizer_args",
             "output_visualizer_args", "full_feedback", "hint", "description"}


def _strings(value, where):
    """A sequence of strings, as every *_args is."""
    if value is None:
        return ()
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise FormatError(f"{where}: not a sequence of strings: {value!r}")
    return tuple(value)


def _types(problem, path):
    kind = problem.get("type", "pass-fail")
    kinds = [kind] if isinstance(kind, str) else kind
    if not isinstance(kinds, list) or not kinds or not all(isinstance(k, str) for k in kinds) or \
            len(set(kinds)) != len(kinds):
        raise FormatError(f"{path}: type {kind!r} is not a type or a list of them without repeats")
    unknown = sorted(set(kinds) - TYPES)
    if unknown:
        raise FormatError(f"{path}: type {unknown[0]} is none of {', '.join(sorted(TYPES))}")
    for pair in INCOMPATIBLE:
        if pair <= set(kinds):
            raise FormatError(f"{path}: types {' and '.join(sorted(pair))} cannot go together")
    if {"multi-pass", "interactive"} <= set(kinds):
        raise FormatError(f"{path}: types multi-pass and interactive together: not graded yet")
    return set(kinds)


def _config(path, keys):
    config = read_yaml(path) if os.path.isfile(path) else {}
    unknown = sorted(set(config) - keys)
    if unknown:
        raise FormatError(f"{path}: unknown key {unknown[0]}")
    return config


def _cases(folder, name, tests, group_config, where):
    """The test cases under folder (into tests), in order of their names."""
    found = []
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if os.path.isdir(path) and not entry.endswith(".files"):
            found += _cases(path, f"{name}/{entry}", tests, group_config, where)
        elif entry.endswith(".in") and os.path.isfile(path):
            base = path[:-3]
            if not os.path.isfile(base + ".ans"):
                raise FormatError(f"{path} has no {os.path.basename(base)}.ans")
            own = _config(base + ".yaml", TEST_KEYS)
            args = _strings(own.get("args", group_config.get("args")), base + ".yaml")
            flags = _strings(own.get("output_validator_args", group_config.get("output_validator_args")),
                             base + ".yaml")
            files = _files_in(base + ".files") if os.path.isdir(base + ".files") else ()
            d = str(len(tests) + 1)
            tests.append((d, path, base + ".ans", f"{name}/{entry[:-3]}", flags, files, args))
            found.append(d)
    return found


def _required(config):
    """The groups whose passing a group's score requires: require_pass, one name or a list."""
    requires = config.get("require_pass", [])
    return tuple([requires] if isinstance(requires, str) else requires)


def _bound(value, where):
    if value in (None, "unbounded"):
        return None
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise FormatError(f"{where}: max_score {value!r} is neither a whole number nor unbounded")
    return float(value)


def _files_in(folder, under=""):
    """((name inside folder, with its subfolders, path), ...) of every file in folder and below."""
    found = []
    for entry in sorted(os.listdir(os.path.join(folder, under))):
        name, path = under + entry, os.path.join(folder, under, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            found += _files_in(folder, name + "/")
        elif os.path.isfile(path):
            found.append((name, path))
        else:
            raise FormatError(f"{path}: neither a file nor a folder")
    return tuple(found)


def _whole(limits, key, path):
    """A limit that is a whole number above 0 (MiB, KiB), or None where it is not given."""
    value = limits.get(key)
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int) or value <= 0:
        raise FormatError(f"{path}: limits.{key} {value!r} is not a whole number above 0")
    return value


def is_own(folder):
    """A Kattis package whose problem.yaml names one of these versions (one
    that does not parse is the legacy reader's to report)."""
    if not kattis.is_own(folder):
        return False
    try:
        return str(read_yaml(os.path.join(folder, "problem.yaml")).get("problem_format_version")) in VERSIONS
    except FormatError:
        return False


def load(name, folder, warn):
    path = os.path.join(folder, "problem.yaml")
    problem = read_yaml(path)
    unknown = sorted(set(problem) - KEYS)
    if unknown:
        raise FormatError(f"{path}: unknown key {unknown[0]}")
    kinds = _types(problem, path)
    scoring, interactive, answers = "scoring" in kinds, "interactive" in kinds, "submit-answer" in kinds
    passes = 1
    limits = problem.get("limits") or {}
    if not isinstance(limits, dict):
        raise FormatError(f"{path}: limits is not a map")
    validator = os.path.join(folder, "output_validator")
    sources = ()
    bundled = False
    if os.path.isdir(validator):
        sources = _files_in(validator)
        names = {n for n, _ in sources}
        bundled = bundles.is_bundle(names)
        if not bundled and not any(language_of(n) in ("c", "c++", "python3") for n in names if "/" not in n):
            raise FormatError(f"{validator}: no build or run script, nor a C, C++ or Python 3 source")
    elif interactive or "multi-pass" in kinds:
        raise FormatError(f"{folder}: an {'interactive' if interactive else 'multi-pass'} problem needs its "
                          "output_validator/")
    if "multi-pass" in kinds:
        passes = limits.get("validation_passes", 2)
        if isinstance(passes, bool) or not isinstance(passes, int) or passes < 2:
            raise FormatError(f"{path}: validation_passes {passes!r} is not a whole number of at least 2")
    data = os.path.join(folder, "data")
    secret_folder = os.path.join(data, "secret")
    if not os.path.isdir(secret_folder):
        raise FormatError(f"{folder}: no data/secret/")
    tests = []
    samples = []
    if os.path.isdir(os.path.join(data, "sample")):
        sample_config = _config(os.path.join(data, "sample", "test_group.yaml"), GROUP_KEYS)
        samples = _cases(os.path.join(data, "sample"), "sample", tests, sample_config, data)
    secret = _config(os.path.join(secret_folder, "test_group.yaml"), GROUP_KEYS)
    group_folders = [e for e in sorted(os.listdir(secret_folder))
                     if os.path.isfile(os.path.join(secret_folder, e, "test_group.yaml"))]
    groups = []
    if group_folders:
        for entry in sorted(os.listdir(secret_folder)):
            if entry.endswith(".in") or (os.path.isdir(os.path.join(secret_folder, entry)) and
                                         entry not in group_folders):
                raise FormatError(f"{secret_folder}: test data groups and test cases beside them ({entry})")
        for entry in group_folders:
            where = os.path.join(secret_folder, entry, "test_group.yaml")
            own = _config(where, GROUP_KEYS)
            config = {k: v for k, v in secret.items() if k.endswith("args")}
            config.update(own)
            cases = _cases(os.path.join(secret_folder, entry), f"secret/{entry}", tests, config, where)
            groups.append((f"secret/{entry}", str(own.get("score_aggregation", "pass-fail")),
                           _bound(own.get("max_score"), where), tuple(cases), _required(own)))
    else:
        cases = _cases(secret_folder, "secret", tests, secret, secret_folder)
        groups.append(("secret", str(secret.get("score_aggregation", "sum")), None, tuple(cases),
                       _required(secret)))
    if not any(g[3] for g in groups):
        raise FormatError(f"{folder}: no tests in data/secret/")
    secret_max = _bound(secret.get("max_score", 100), os.path.join(secret_folder, "test_group.yaml"))
    secret_mode = str(secret.get("score_aggregation", "sum"))
    for mode in [secret_mode] + [g[1] for g in groups]:
        if mode not in ("pass-fail", "sum", "min"):
            raise FormatError(f"{folder}: score_aggregation {mode} is none of pass-fail, sum, min")
    if not scoring and (secret.get("max_score") is not None or any(g[2] is not None for g in groups)):
        raise FormatError(f"{folder}: a pass-fail problem names a max_score")
    score = KattisPackageScore(scoring, tuple(samples), secret_max, secret_mode, tuple(groups),
                               not group_folders)
    time = limits.get("time_limit")
    if time is not None and (isinstance(time, bool) or not isinstance(time, (int, float)) or time <= 0):
        raise FormatError(f"{path}: time_limit {time!r} is not a number of seconds above 0")
    if time is None:
        warn(f"{path}: no time_limit: the grader's --time is the time limit (the format would infer one from the "
             "package's submissions)")
    writes = problem.get("allow_file_writing", False)
    if not isinstance(writes, bool):
        raise FormatError(f"{path}: allow_file_writing {writes!r} is neither true nor false")
    memory, output, code = (_whole(limits, key, path) for key in ("memory", "output", "code"))
    accepted = _languages(problem.get("languages", "all"), path)
    graders = _included(folder, accepted)
    judge = OutputValidator(validator if sources else "", sources, "",
                            tuple((d, " ".join(flags)) for d, _, _, _, flags, _, _ in tests), scoring, interactive,
                            processes=BUNDLE_PROCESSES if bundled else 1, maxima=score.test_maxima(),
                            validation_time=limits.get("validation_time"), passes=passes)
    labels = tuple((d, label) for d, _, _, label, *_ in tests)
    if answers:  # the contestant hands in <problem>/<test's name>.out for each test
        return Problem(name, kattis.NAME, folder, "", "", tuple((d, i, a) for d, i, a, *_ in tests), judge, score,
                       labels=labels, handed=tuple((d, label + ".out") for d, label in labels),
                       only_handed=tuple(d for d, _ in labels), programs=False, output_limit=output)
    return Problem(name, kattis.NAME, folder, "", "", tuple((d, i, a) for d, i, a, *_ in tests), judge, score,
                   float(time) if time else None, memory, labels=labels, output_limit=output, code_limit=code,
                   writes_files=writes, graders_at_run=bool(graders), talks=interactive or passes > 1, graders=graders, languages=accepted,
                   extras=tuple((d, files, args) for d, _, _, _, _, files, args in tests if files or args))


# The format's language codes of the languages graded here.
CODES = {"c": "c", "cpp": "c++", "java": "java", "python3": "python3"}


def _languages(value, path):
    """The languages an entry may be in (the grader's names), () for all."""
    if value == "all":
        return ()
    codes = [value] if isinstance(value, str) else value
    if not isinstance(codes, list) or not codes or not all(isinstance(c, str) for c in codes):
        raise FormatError(f"{path}: languages {value!r} is neither all nor a list of language codes")
    accepted = tuple(CODES[c] for c in codes if c in CODES)
    if not accepted:
        raise FormatError(f"{path}: languages {', '.join(codes)}: none of them is graded here "
                          f"({', '.join(CODES)})")
    return accepted


def _included(folder, accepted):
    """What is added to an entry, from include/<language>/ or else
    include/default/: every file in its build's folder and its runs', the
    sources of the entry's language compiled with it (a Python entry's
    modules are imported from its run's folder)."""
    root = os.path.join(folder, "include")
    if not os.path.isdir(root):
        return ()
    found = []
    for code, language in CODES.items():
        if accepted and language not in accepted:
            continue
        own = os.path.join(root, code) if os.path.isdir(os.path.join(root, code)) else os.path.join(root, "default")
        if not os.path.isdir(own):
            found.append((language, (), ()))  # nothing included: built alone
            continue
        names = sorted(n for n in os.listdir(own) if os.path.isfile(os.path.join(own, n)))
        files = tuple((n, os.path.join(own, n)) for n in names)
        compiled = tuple(n for n in names if language_of(n) == language) if language != "python3" else ()
        found.append((language, files, compiled))
    return tuple(found)


@dataclass(frozen=True)
class OutputValidator(kattis.Validator):
    """The package's output validator, or the default one, as version
    2025-09 runs it and reads its score files."""
    maxima: tuple = ()           # ((d, the test's maximum score or None, its group's aggregation), ...)
    validation_time: object = None
    passes: int = 1              # a multi-pass problem's most passes

    FEEDBACK = ("judgemessage.txt", "score.txt", "score_multiplier.txt")

    @property
    def said_kept(self):
        return self.interactive or self.passes > 1

    def _bounded(self, context):
        """The context with the package's validation_time as the validator's bound: past it, a judge error."""
        if not self.validation_time:
            return context
        return replace(context, seconds=min(context.seconds, float(self.validation_time)))

    def check(self, context, problem, d, answer):
        return super().check(self._bounded(context), problem, d, answer)

    def talk(self, context, problem, d, entry):
        if self.passes == 1:
            return super().talk(self._bounded(context), problem, d, entry)
        return self._passes(self._bounded(context), problem, d, entry)

    def _passes(self, context, problem, d, entry):
        """A multi-pass test: the program run on the test, then the validator on
        its output; while the validator accepts and writes nextpass.in, the
        program again on that, up to the package's passes; the feedback folder's
        files kept from one pass to the next. (the program's Run of the pass
        that decided, what the validator said as kept bytes, the check)."""
        flags = dict(self.test_flags).get(d, "").split()
        kept = self.FEEDBACK + ("teammessage.txt",)
        with tempfile.TemporaryDirectory(prefix="evalueaza-passes-") as scratch:
            given, feedback, ran = problem.test_input(d), {}, None
            for number in range(1, self.passes + 1):
                output = os.path.join(scratch, f"output{number}")
                ran = context.sandbox.run(entry["program"], {**entry["inputs"], "input": given},
                                          {"output": output}, entry["limits"], context.slot, args=entry["args"],
                                          stdin="input", stdout="output")
                if ran.verdict != OK:
                    return ran, None, None
                inputs = {"input": problem.test_input(d), "answer": problem.reference(d), "output": output}
                for name, data in feedback.items():
                    inputs[name] = os.path.join(scratch, f"kept-{name}")
                    with open(inputs[name], "wb") as f:
                        f.write(data)
                try:
                    checked = run_checker(context.sandbox, context.slot, context.program, inputs,
                                          ["input", "answer", "./"] + flags, context.seconds, stdin="output",
                                          collect=kept + ("nextpass.in",), processes=self.processes)
                except CheckerFailed as fault:
                    return Run(JUDGE_ERROR, str(fault)), None, None
                feedback = {name: data for name, data in checked.files.items() if name != "nextpass.in"}
                fault = None
                if checked.exit_code not in (42, 43):
                    fault = f"the validator exited with status {checked.exit_code}, not 42 or 43"
                elif "nextpass.in" in checked.files and checked.exit_code != 42:
                    fault = "the validator wrote nextpass.in and did not accept"
                elif "nextpass.in" in checked.files and number == self.passes:
                    fault = f"the validator asked for a pass past the package's {self.passes}"
                if fault:
                    return Run(JUDGE_ERROR, f"pass {number}: {fault}"), None, None
                if checked.exit_code == 43 or "nextpass.in" not in checked.files:
                    break
                given = os.path.join(scratch, f"input{number + 1}")
                with open(given, "wb") as f:
                    f.write(checked.files["nextpass.in"])
        said = {"exit": checked.exit_code, "passes": number,
                "files": {name: data.decode("utf-8", "replace") for name, data in feedback.items()}}
        try:
            check = self._verdict(d, checked.exit_code, feedback)
        except CheckerFailed as fault:
            check = (None, str(fault), None)
        return ran, json.dumps(said, indent=1).encode() + b"\n", check

    def _verdict(self, d, code, files):
        """(score, message, accepted) as the format scores a test from the validator's files."""
        message = files.get("judgemessage.txt", b"").decode("utf-8", "replace").strip().splitlines()
        message = message[0] if message else ("Accepted" if code == 42 else "Wrong answer")
        highest, mode = dict((t, (m, a)) for t, m, a in self.maxima).get(d, (None, "pass-fail"))
        given = [n for n in ("score.txt", "score_multiplier.txt") if n in files]
        if code == 43:
            if given:
                raise CheckerFailed(f"the validator rejected the answer and wrote {given[0]}")
            return 0.0, message, False
        if given and mode == "pass-fail":
            raise CheckerFailed(f"the validator wrote {given[0]} in a group of pass-fail aggregation")
        if len(given) == 2:
            raise CheckerFailed("the validator wrote both score.txt and score_multiplier.txt")
        if not given:
            if highest is None and mode != "pass-fail":
                raise CheckerFailed("the validator accepted a test of no maximum score without a score.txt")
            return highest, message, True
        try:
            value = float(files[given[0]].split()[0])
        except (ValueError, IndexError):
            raise CheckerFailed(f"the validator's {given[0]} holds no number") from None
        if not math.isfinite(value) or value < 0:
            raise CheckerFailed(f"the validator's {given[0]} holds {value}, not a score")
        if given[0] == "score_multiplier.txt":
            if highest is None or value > 1:
                raise CheckerFailed("the validator's score_multiplier.txt is past 1, or for a test of no maximum")
            return value * highest, message, True
        if highest is not None and value > highest + 1e-9:
            raise CheckerFailed(f"the validator's score.txt gives {value:g}, past the test's maximum {highest:g}")
        return value, message, True

