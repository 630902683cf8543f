"""The languages of what is handed in and of problems' own programs: one row
each, with the suffixes of its sources (in lower case) and its compiler with
the flags that come before the sources."""

import os

from .sandbox import Limits

LANGUAGES = {
    "c": {"suffixes": (".c",), "compiler": ["/usr/bin/gcc", "-std=gnu11"]},
    "c++": {"suffixes": (".cpp", ".cc", ".cxx"), "compiler": ["/usr/bin/g++", "-std=gnu++17"]},
}
# A suffix's language.
SUFFIXES = {suffix: name for name, row in LANGUAGES.items() for suffix in row["suffixes"]}
# A header beside the sources: copied in with them, never compiled by itself.
HEADER_SUFFIXES = (".h", ".hpp", ".hh", ".hxx")
# After the language's own flags; then the sources, their language named, then -lm.
COMPILE_FLAGS = ["-O2", "-static", "-o", "program"]
COMPILE_LIMITS = Limits(time=30, memory=1024, output=64, processes=16)


def language_of(path):
    """The language of a source file by its suffix, or None."""
    return SUFFIXES.get(os.path.splitext(path)[1].lower())


def compiler_of(language):
    return LANGUAGES[language]["compiler"]


def suffixes_shown():
    """The suffixes as a reader lists them: .c, .cpp, .cc, .cxx."""
    return ", ".join(SUFFIXES)
