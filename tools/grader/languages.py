"""The languages of what is handed in and of problems' own programs: one row
each. A row says which sources are its own (their suffixes, in lower case),
how a source is built for each judge whose problems the grader takes (the
kit's own, CMS, Kattis: each compiles as that judge does), how the program
is run, and what its runs need of the sandbox.

A source is built in the sandbox into one file, "program": a static binary,
a Java archive, or for Python the source itself once it is known to parse. A
program is run as `run` says, with that file in its working folder under
the name `runs_as` (or, for a binary, as the program itself).
"""

import functools
import os
import re
import subprocess
from dataclasses import dataclass, replace

from .sandbox import Limits
from .store import file_digest

# A C or C++ compile: the language's flags, then -o program -x LANGUAGE, the
# sources, -x none and what links after them.
_C_KIT = (["-std=gnu11", "-O2", "-static"], ["-lm"])
_CXX_KIT = (["-std=gnu++17", "-O2", "-static"], ["-lm"])
_CMS_FLAGS = ["-DEVAL", "-O2", "-pipe", "-static", "-s"]

# Python's check that a source parses, with nothing written beside it.
_PARSES = "import sys; compile(open(sys.argv[1], 'rb').read(), sys.argv[1], 'exec')"
# Java: the classes into an archive whose manifest names the class with main
# (by Python's zipfile: the JDK's jar takes seconds of CPU under the tracer).
# Its entries are dated 1980, so that the same classes make the same archive.
_JAR = ("import os, sys, zipfile\n"
        "def put(jar, name, data):\n"
        "    jar.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)\n"
        "with zipfile.ZipFile('program', 'w') as jar:\n"
        "    put(jar, 'META-INF/MANIFEST.MF', 'Manifest-Version: 1.0\\nMain-Class: %s\\n\\n' % sys.argv[1])\n"
        "    for folder, _, names in sorted(os.walk('classes')):\n"
        "        for name in sorted(names):\n"
        "            path = os.path.join(folder, name)\n"
        "            put(jar, os.path.relpath(path, 'classes'), open(path, 'rb').read())\n")
# $0 the entry, $1 its class with main, $2 the jar's maker, then the sources compiled with it.
_JAVA_BUILD = ("main=\"$1\" jar=\"$2\"; shift 2; "
               "/usr/bin/javac -J-Xmx{memory}m -encoding UTF-8 -d classes \"$0\" \"$@\" && "
               "/usr/bin/python3 -B -c \"$jar\" \"$main\"")


@dataclass(frozen=True)
class Language:
    name: str
    suffixes: tuple
    compilers: dict        # judge -> (flags, libraries) of a C or C++ compiler; or None
    tool: str              # the compiler or interpreter, whose bytes and version key what it builds
    interpreters: tuple = ()  # ((judge, the interpreter it runs this language with, where it is installed), ...)
    runs_as: str = ""      # the program's name in its working folder, where it is not run itself
    processes: int = 0     # at least this many at once in a run (a JVM's threads)
    resident_only: bool = False  # its memory counted as resident alone (a JVM reserves far more)

    def interpreter(self, judge):
        """The interpreter of a program in this language for this judge's problems."""
        wanted = dict(self.interpreters).get(judge)
        return wanted if wanted and os.access(wanted, os.X_OK) else self.tool

    def build(self, judge, sources, limits, main=None):
        """(program, args) that build the sources (the contestant's last) into
        "program", in the sandbox; main: a Java program's class with main."""
        if self.compilers is not None:
            flags, libraries = self.compilers[judge]
            return self.tool, flags + ["-o", "program", "-x", self.name] + sources + ["-x", "none"] + libraries
        if self.name == "python3":
            # It parses: then the program is the source itself.
            return self.interpreter(judge), ["-B", "-c", _PARSES + "; import shutil; shutil.copyfile("
                                             "sys.argv[1], 'program')", sources[-1]]
        memory = max(64, limits.memory // 2) if limits.memory else 512
        return "/usr/bin/sh", ["-c", _JAVA_BUILD.format(memory=memory), sources[-1], main or "Main", _JAR,
                               *sources[:-1]]

    def run(self, judge, program, limits):
        """(program, args, inputs) of a run of this program for this judge's problems."""
        if self.compilers is not None:
            return program, [], {}
        if self.name == "python3":
            return self.interpreter(judge), ["-B", self.runs_as], {self.runs_as: program}
        memory = limits.memory or 1024  # MB
        if judge == "cms":
            args = ["-Deval=true", "-Xmx512M", "-Xss64M"]
        else:  # problemtools' command, the kit's problems' too
            args = ["-XX:+UseSerialGC", "-Xss64m", f"-Xms{memory}m", f"-Xmx{memory}m"]
        return "/usr/bin/java", args + ["-XX:-UsePerfData", "-jar", self.runs_as], {self.runs_as: program}

    def limits(self, limits):
        """The run's limits, with what this language's runs need."""
        return replace(limits, processes=max(limits.processes, self.processes),
                       resident_only=limits.resident_only or self.resident_only)


LANGUAGES = {
    "c": Language("c", (".c",), {"kit": _C_KIT, "cms": (_CMS_FLAGS[:1] + ["-std=gnu11"] + _CMS_FLAGS[1:], ["-lm"]),
                                 "kattis": (["-g", "-O2", "-std=gnu17", "-static"], ["-lm"])}, "/usr/bin/gcc"),
    "c++": Language("c++", (".cpp", ".cc", ".cxx"), {
        "kit": _CXX_KIT, "cms": (_CMS_FLAGS[:1] + ["-std=gnu++17"] + _CMS_FLAGS[1:], []),
        "kattis": (["-g", "-O2", "-std=gnu++23", "-static"],
                   ["-lrt", "-Wl,--whole-archive", "-lpthread", "-Wl,--no-whole-archive"])}, "/usr/bin/g++"),
    # problemtools runs Python with PyPy.
    "python3": Language("python3", (".py",), None, "/usr/bin/python3", (("kattis", "/usr/bin/pypy3"),),
                        runs_as="program.py"),
    "java": Language("java", (".java",), None, "/usr/bin/javac", runs_as="program.jar", processes=64,
                     resident_only=True),
}
# A suffix's language.
SUFFIXES = {suffix: name for name, row in LANGUAGES.items() for suffix in row.suffixes}
# A compiler's memory is counted as resident (sampled by the tracer), not
# stopped at each of its thousands of memory calls: a tenth of a compile's time.
COMPILE_LIMITS = Limits(time=30, memory=1024, output=64, processes=16, resident_only=True)


def language_of(path):
    """The language of a source file by its suffix, or None."""
    return SUFFIXES.get(os.path.splitext(path)[1].lower())


def compile_limits(language):
    return LANGUAGES[language].limits(COMPILE_LIMITS)


def version_of(language, judge):
    """What keys a build and a run by this language's tools: the tool's path,
    bytes and version, so that an upgrade redoes what it could change."""
    row = LANGUAGES[language]
    tools = [row.tool, row.interpreter(judge)] + (["/usr/bin/java", "/usr/bin/python3"] if language == "java" else [])
    return [part for tool in dict.fromkeys(tools) for part in _identity(tool)]


# How each tool is asked its version: a JVM asked plainly leaves /tmp/hsperfdata_<user> behind.
_VERSION_ARGS = {"java": ["-XX:-UsePerfData", "--version"], "javac": ["-J-XX:-UsePerfData", "--version"]}


@functools.lru_cache(maxsize=None)
def _identity(tool):
    """A tool's path, bytes and version: each tool is asked once, whichever
    languages and judges use it."""
    parts = [os.path.realpath(tool)]
    try:
        parts.append(file_digest(parts[0]))
        said = subprocess.run([tool] + _VERSION_ARGS.get(os.path.basename(tool), ["--version"]),
                              capture_output=True, timeout=30)
        parts.append((said.stdout + said.stderr).decode("latin-1"))
    except (OSError, subprocess.SubprocessError):
        parts.append("absent")
    return tuple(parts)


_PUBLIC_CLASS = re.compile(r"\bpublic\s+(?:final\s+|abstract\s+)*class\s+([A-Za-z_$][\w$]*)")
_ANY_CLASS = re.compile(r"\bclass\s+([A-Za-z_$][\w$]*)")
_MAIN = re.compile(r"\bstatic\s+(?:public\s+)?void\s+main\s*\(|\bpublic\s+static\s+void\s+main\s*\(")
_COMMENTS = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\])*\"", re.S)


def java_public(path):
    """A Java source's public class, whose name javac wants the file to have, or None."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            found = _PUBLIC_CLASS.search(_COMMENTS.sub(" ", f.read()))
    except OSError:
        return None
    return found.group(1) if found else None


def java_main(path):
    """The class of a Java source that holds main: its public class, or the
    first class with a main, whatever the file's name."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = _COMMENTS.sub(" ", f.read())
    except OSError:
        return "Main"
    public = _PUBLIC_CLASS.search(text)
    if public:
        return public.group(1)
    classes = list(_ANY_CLASS.finditer(text))
    for i, found in enumerate(classes):
        end = classes[i + 1].start() if i + 1 < len(classes) else len(text)
        if _MAIN.search(text, found.end(), end):
            return found.group(1)
    return classes[0].group(1) if classes else "Main"


def notes(judges):
    """What the organiser is told of the languages that these judges' problems run in."""
    for row in LANGUAGES.values():
        for judge, wanted in row.interpreters:
            if judge in judges and not os.access(wanted, os.X_OK):
                yield (f"{row.name} programs of {judge} problems run with {row.tool}: {wanted}, as that judge runs "
                       "them, is not installed")


def runnable(language, judge, program, limits):
    """Sandbox.start's program, args, inputs and limits for a program in this
    language (None: a program handed in, run as it is)."""
    if language is None:
        return {"program": program, "args": [], "inputs": {}, "limits": limits}
    row = LANGUAGES[language]
    runner, args, inputs = row.run(judge, program, limits)
    return {"program": runner, "args": args, "inputs": inputs, "limits": row.limits(limits)}
