"""The kinds of problem the grader takes, each a module (common.py says what
one holds), asked in this order whether a folder is one of its own."""

from . import cms, kattis, kattis2025, kit

KINDS = (cms, kattis2025, kattis, kit)
# What the organiser is told a problem's folder may be.
DESCRIBED = ("a problem of the kit (" + ", ".join(kit.PROBLEMS) + "; names are in lower case), "
             "a Kattis package (problem.yaml and data/) or a CMS task (task.yaml)")


def kind_of(folder):
    return next((kind for kind in KINDS if kind.is_own(folder)), None)
