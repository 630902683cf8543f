"""What became of a compile, a run or a check: one enumeration, whose values
are the keys the results store keeps and the texts the reports show, and so
never change; and the exceptions that say whose fault a failure is."""

from enum import StrEnum


class Verdict(StrEnum):
    OK = "ok"
    TIME_LIMIT = "time limit"
    MEMORY_LIMIT = "memory limit"
    OUTPUT_LIMIT = "output limit"
    CRASHED = "crashed"
    COMPILE_ERROR = "compile error"
    NOT_HANDED_IN = "not handed in"
    TWO_FILES = "two files handed in"
    # The grader's own fault, never the contestant's: a sandbox that did not
    # start, a checker that gave no verdict. The test is left not graded.
    JUDGE_ERROR = "judge error"


OK, TIME_LIMIT, MEMORY_LIMIT, OUTPUT_LIMIT, CRASHED = (Verdict.OK, Verdict.TIME_LIMIT, Verdict.MEMORY_LIMIT,
                                                       Verdict.OUTPUT_LIMIT, Verdict.CRASHED)
COMPILE_ERROR, NOT_HANDED_IN, TWO_FILES, JUDGE_ERROR = (Verdict.COMPILE_ERROR, Verdict.NOT_HANDED_IN,
                                                        Verdict.TWO_FILES, Verdict.JUDGE_ERROR)
# Verdicts of a cell that no run of the contestant's decided.
NOT_RUN = (NOT_HANDED_IN, TWO_FILES, COMPILE_ERROR)
# The detail of the stand-in run of an answer handed in, which nothing ran.
HANDED_IN = "answer handed in"


class GradingError(Exception):
    """Something the organiser must fix before the grading can go on."""


class CheckerFailed(Exception):
    """A problem's checker gave no verdict: the grader's fault, not the answer's."""
