"""Score types: from each test's outcome to each test's points.

An outcome is (accepted, value): the kit's checkers give no acceptance and 0
to 5 points, a CMS checker an outcome from 0 to 1, a Kattis validator its
verdict and maybe a score; None for a test not graded, which counts 0 here.
Each type gives every test a share of the points, so that a contestant's
cells add up to the problem's points, and says how its judge shows a total.
"""

import math
import re
from dataclasses import dataclass, field, replace

from .verdicts import COMPILE_ERROR, CRASHED, MEMORY_LIMIT, NOT_RUN, OUTPUT_LIMIT, TIME_LIMIT


def test_points(score, results):
    """{d: points} of one contestant's tests of a problem by its score type,
    from their results {d: grading.Result}; None for a test not graded."""
    points = score.points({d: r.outcome if r.graded else None for d, r in results.items()})
    return {d: (round(p, 6) if isinstance(p, float) else p) if results[d].graded else None
            for d, p in points.items()}


def _value(outcome):
    return (outcome[1] or 0.0) if outcome else 0.0


class ScoreType:
    """What every score type may say besides the points."""

    def verdict(self, results, labels):
        """The judge's verdict on one contestant's whole entry, where the judge
        gives one ({d: Result}, {d: the test's name}); None where it gives
        points."""
        return None

    def first_failure(self, results, labels):
        """The first test, in the judge's order, not accepted, as the verdict
        it names ("wrong answer on test secret/2"), or "accepted"; None where
        the judge has no such order."""
        return None

    def by_verdict(self):
        """The score type that ranks by that verdict, where there is one."""
        return self

    def shown(self, total):
        """A problem's total as its judge shows it."""
        return total


@dataclass(frozen=True)
class KitPoints(ScoreType):
    """The kit's problems: the checker's 0 to 5 points are the test's."""
    tests: int

    def max_points(self):
        return 5 * self.tests

    def points(self, outcomes):
        return {d: int(_value(o)) for d, o in outcomes.items()}


@dataclass(frozen=True)
class Sum(ScoreType):
    """CMS's Sum: each test's outcome times the same points."""
    per_test: float
    tests: int
    precision: int = 0

    def max_points(self):
        return self.per_test * self.tests

    def points(self, outcomes):
        return {d: _value(o) * self.per_test for d, o in outcomes.items()}

    def shown(self, total):
        return round(total, self.precision)


def _reduce_min(values, _):
    return min(values)


def _reduce_product(values, _):
    product = 1.0
    for value in values:
        product *= value
    return product


def _reduce_threshold(values, threshold):
    # 0 is excluded: it is what a run that failed gets, whatever the threshold.
    return 1.0 if all(0.0 < value <= threshold for value in values) else 0.0


@dataclass(frozen=True)
class Groups(ScoreType):
    """CMS's GroupMin, GroupMul and GroupThreshold: each group's points times
    the minimum, the product, or 1 when every outcome is in (0, threshold]."""
    mode: str           # "GroupMin", "GroupMul" or "GroupThreshold"
    groups: tuple       # ((points, (d, ...), threshold or None), ...)
    precision: int = 0

    REDUCE = {"GroupMin": _reduce_min, "GroupMul": _reduce_product, "GroupThreshold": _reduce_threshold}

    def max_points(self):
        return float(sum(points for points, _, _ in self.groups))

    def points(self, outcomes):
        shares = {d: 0.0 for d in outcomes}
        for points, tests, threshold in self.groups:
            if not tests:
                continue
            score = points * self.REDUCE[self.mode]([_value(outcomes.get(d)) for d in tests], threshold)
            for d in tests:
                shares[d] += score / len(tests)
        return shares

    def shown(self, total):
        return round(total, self.precision)


def cms_groups(mode, parameters, codenames, precision):
    """A group score type from CMS's parameters: [[points, tests, (threshold)], ...]
    or maps with max_score, testcases (and threshold), tests being a count (in
    the codenames' order), a regular expression matched at the start of each
    codename, or a list of codenames. codenames: {codename: d}. None where the
    parameters are not such, with why."""
    order = sorted(codenames)
    rows, at = [], 0
    kinds = set()
    for group in parameters:
        if isinstance(group, dict):
            points, tests, threshold = group.get("max_score"), group.get("testcases"), group.get("threshold")
        elif isinstance(group, (list, tuple)) and len(group) >= 2:
            points, tests, threshold = group[0], group[1], group[2] if len(group) > 2 else None
        else:
            return None, f"{group!r} is not [points, tests]"
        if isinstance(points, bool) or not isinstance(points, (int, float)):
            return None, f"the points of {group!r} are not a number"
        if mode == "GroupThreshold" and (isinstance(threshold, bool) or not isinstance(threshold, (int, float))):
            return None, f"{group!r} has no threshold"
        if isinstance(tests, bool):
            return None, f"the tests of {group!r} are neither a count, a regular expression nor a list"
        if isinstance(tests, int):
            kinds.add("count")
            chosen, at = order[at:at + tests], at + tests
        elif isinstance(tests, str):
            kinds.add("regex")
            try:
                pattern = re.compile(tests)
            except re.error as error:
                return None, f"the regular expression {tests!r} does not compile: {error}"
            chosen = [c for c in order if pattern.match(c)]
            if not chosen:
                return None, f"no test matches the regular expression {tests!r}"
        elif isinstance(tests, list) and all(isinstance(t, str) for t in tests):
            kinds.add("list")
            unknown = [t for t in tests if t not in codenames]
            if unknown:
                return None, f"no test {unknown[0]} (tests are named {order[0]}, {order[1] if len(order) > 1 else ''}...)"
            chosen = tests
        else:
            return None, f"the tests of {group!r} are neither a count, a regular expression nor a list"
        rows.append((points, tuple(codenames[c] for c in chosen), threshold))
    if len(kinds) > 1:
        return None, "the groups' tests must all be counts, all regular expressions or all lists"
    return Groups(mode, tuple(rows), precision), None


# Kattis: the default grader over the package's groups (data/, sample, secret,
# and the folders under them), each with its testdata.yaml.

@dataclass(frozen=True)
class TestGroup:
    name: str
    settings: tuple       # testdata.yaml, inherited: ((key, value), ...)
    items: tuple          # of TestGroup or a test's d, in order


def tests_of(group):
    for item in group.items:
        if isinstance(item, TestGroup):
            yield from tests_of(item)
        else:
            yield item


# What stopped a run, as the judges name it, and their words for each name.
_CODES = {TIME_LIMIT: "TLE", MEMORY_LIMIT: "RTE", OUTPUT_LIMIT: "RTE", CRASHED: "RTE", COMPILE_ERROR: "CE"}
_WORDS = {"WA": "wrong answer", "TLE": "time limit exceeded", "RTE": "run-time error", "JE": "judge error"}


def judged(result):
    """A test's result as the judges name it: AC, WA, TLE, RTE, CE (its entry
    did not compile), or JE for one not graded."""
    if not result.graded:
        return "JE"
    if result.outcome and result.outcome[0]:
        return "AC"
    return _CODES.get(result.run.verdict, "WA")


def first_failure(order, results, labels):
    """The judge's verdict on an entry: that of the first test in order not
    accepted ("wrong answer on test secret/2"), "compile error" or "not handed
    in" for an entry that never ran, or "accepted"."""
    for d in order:
        if results[d].graded and results[d].run.verdict in NOT_RUN:  # the whole entry's, on no test
            return str(results[d].run.verdict)
        code = judged(results[d])
        if code != "AC":
            return f"{_WORDS[code]} on test {labels.get(d, d)}"
    return "accepted"


class PackageScore(ScoreType):
    """What a Kattis package's score types share (each has scoring and
    all_or_nothing): a pass-fail package's judge gives a verdict on the whole
    entry, a scoring one's its points."""

    def verdict(self, results, labels):
        return None if self.scoring else self.first_failure(results, labels)

    def by_verdict(self):
        return self if self.scoring else replace(self, all_or_nothing=True)


@dataclass(frozen=True)
class KattisGrader(PackageScore):
    """A scoring package: the default grader's score; a pass-fail one: an equal
    share of 100 for each secret test accepted (samples are worth nothing), or,
    ranked by the judge's verdict, 100 when every test is accepted."""
    root: TestGroup
    scoring: bool
    secret: tuple = field(default=())
    all_or_nothing: bool = False

    def first_failure(self, results, labels):
        """The first test, samples included, that is not accepted decides."""
        return first_failure(tests_of(self.root), results, labels)

    def max_points(self):
        if not self.scoring:
            return 100.0
        _, _, high = str(dict(self.root.settings).get("range", "-inf +inf")).partition(" ")
        return float(high) if high and math.isfinite(float(high)) else float("nan")

    def points(self, outcomes):
        tests = list(tests_of(self.root))
        if not self.scoring:
            share = 100.0 / len(self.secret) if self.secret else 0.0
            accepted = {d for d in tests if (outcomes.get(d) or (False,))[0]}
            if self.all_or_nothing and len(accepted) < len(tests):
                accepted = set()
            return {d: share if d in self.secret and d in accepted else 0.0 for d in tests}
        points = {d: 0.0 for d in tests}
        accepted, _ = self._grade(self.root, outcomes, points)
        return points if accepted else {d: 0.0 for d in tests}

    def _grade(self, group, outcomes, points):
        """The default grader on a group: (accepted, score); each test's share of
        the score is left in points."""
        settings = dict(group.settings)
        flags = str(settings.get("grader_flags") or "").split()
        results, spans = [], []
        for item in group.items:
            if isinstance(item, TestGroup):
                sub = {}
                result = self._grade(item, outcomes, sub)
            else:
                outcome = outcomes.get(item)
                accepted = bool(outcome and outcome[0])
                value = outcome[1] if accepted and outcome[1] is not None else (
                    float(settings.get("accept_score", 1)) if accepted else float(settings.get("reject_score", 0)))
                result, sub = (accepted, value), {item: 1.0}
            results.append(result)
            spans.append(sub)
            if not result[0] and settings.get("on_reject", "break") == "break":
                break
        if "ignore_sample" in flags and len(results) == 2:
            results, spans = results[1:], spans[1:]
        scores = [score if accepted else 0.0 for accepted, score in results]
        mode = next((f for f in reversed(flags) if f in ("sum", "avg", "min", "max")), "sum")
        total = {"sum": sum, "min": min, "max": max, "avg": lambda s: sum(s) / len(s)}[mode](scores) if scores else 0.0
        accepted = all(a for a, _ in results)
        if "accept_if_any_accepted" in flags:
            accepted = accepted or any(a for a, _ in results)
        if "always_accept" in flags:
            accepted = True
        # Each item's share: its own score where the scores add up, else the total evenly.
        for (item_ok, item_score), sub in zip(results, spans):
            part = (item_score if item_ok else 0.0) if mode == "sum" else total / len(results)
            weight = sum(sub.values()) or 1.0
            for d, share in sub.items():
                points[d] = points.get(d, 0.0) + part * share / weight
        return accepted, total


@dataclass(frozen=True)
class KattisPackageScore(PackageScore):
    """A package of the format's version 2025-09: a scoring one as the format
    aggregates (secret and its test data groups, each of pass-fail, sum or min
    aggregation, a group's score counted only where the groups it requires
    passed); a pass-fail one an equal share of 100 for each secret test
    accepted, beside the judge's verdict. A test's value is the points its
    validator gave it."""
    scoring: bool
    samples: tuple        # the samples' d
    secret_max: float     # None: unbounded
    secret_mode: str      # "pass-fail", "sum" or "min"
    groups: tuple         # ((name, mode, max_score or None, (d, ...), (required group, ...)), ...)
    direct: bool          # secret holds its tests itself (one group, named "secret")
    all_or_nothing: bool = False  # pass-fail, ranked by the judge's verdict: 100 only when every test is accepted

    def _order(self):
        return list(self.samples) + [d for group in self.groups for d in group[3]]

    def max_points(self):
        if not self.scoring:
            return 100.0
        return self.secret_max if self.secret_max is not None else float("nan")

    def test_maxima(self):
        """((d, the test's maximum score or None, its group's aggregation), ...)."""
        found = [(d, None, "pass-fail") for d in self.samples]
        for name, mode, highest, tests, _ in self.groups:
            if self.direct:
                mode, highest = self.secret_mode, self.secret_max
            if mode == "sum" and highest is not None:
                found += [(d, highest / len(tests), mode) for d in tests]
            else:
                found += [(d, highest, mode) for d in tests]
        return tuple(found)

    def first_failure(self, results, labels):
        return first_failure(self._order(), results, labels)

    def points(self, outcomes):
        tests = self._order()
        shares = {d: 0.0 for d in tests}
        accepted = {d for d in tests if (outcomes.get(d) or (False,))[0]}
        secret = [d for group in self.groups for d in group[3]]
        if not self.scoring:
            if self.all_or_nothing and len(accepted) < len(tests):
                accepted = set()
            for d in secret:
                shares[d] = 100.0 / len(secret) if d in accepted else 0.0
            return shares
        passed = {"sample": all(d in accepted for d in self.samples)}
        for name, _, _, group, _ in self.groups:
            passed[name] = all(d in accepted for d in group)
        scores = []
        for name, mode, highest, group, requires in self.groups:
            if self.direct:
                mode, highest = self.secret_mode, self.secret_max
            if not all(passed.get(r, False) for r in requires):
                scores.append((0.0, group, {}))
                continue
            values = {d: (outcomes[d][1] or 0.0) if d in accepted else 0.0 for d in group}
            if mode == "pass-fail":
                score = (highest or 0.0) if passed[name] else 0.0
                scores.append((score, group, {d: score / len(group) for d in group}))
            elif mode == "min":
                score = min(values.values()) if values else 0.0
                scores.append((score, group, {d: score / len(group) for d in group}))
            else:
                scores.append((sum(values.values()), group, values))
        if self.direct or self.secret_mode == "sum":
            for _, _, parts in scores:
                shares.update(parts)
        elif self.secret_mode == "min":
            low = min(score for score, _, _ in scores)
            every = [d for _, group, _ in scores for d in group]
            for d in every:
                shares[d] = low / len(every)
        else:  # pass-fail over pass-fail groups
            whole = self.secret_max if all(passed[g[0]] for g in self.groups) else 0.0
            for d in secret:
                shares[d] = whole / len(secret)
        return shares
