#!/usr/bin/env python3
"""A whole contest through the grader against the same work done bare.

  bench/contest_bench.py KIT_BIN [CONTESTANTS] [JOBS] [ROUNDS]

Makes the store benchmark's contest (the kit's three problems, 10 tests each,
CONTESTANTS contestants (default 300) handing in the sample contest's sources,
each made a program of its own), where every 12th contestant's medii spins
past the 1 s time limit and every 25th's concurs crashes. Then grades it with
the grader, and does the same bare: the same compiles with the same flags,
then every run under `timeout 1`, each phase through `xargs -P JOBS`. Prints
both times and their ratio.

Each timed part starts with the disk quiet (a sync before it): the files
one part leaves would otherwise be written out while the next runs, and
delay its own writes to disk.

A single pair of timings on a shared or virtual machine can be off by a tenth
either way, so the two are taken in turns ROUNDS times (default 3), each round
into fresh folders, and the median ratio is the figure.
"""

import compileall
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

import store_bench  # noqa: E402
from grader.languages import LANGUAGES, language_of  # noqa: E402

EVALUEAZA = os.path.join(HERE, "..", "tools", "evalueaza")
SPINS = "int main(void) { for (;;) {} }\n"
CRASHES = "int main(void) { return *(volatile int*)0; }\n"
FILES = {"medii": ("medii.in", "medii.out"), "concurs": ("concurs.in", "concurs.out"), "banda": ("banda.in", "banda.out")}


def make_contest(root, kit_bin, count):
    store_bench.make_tests(root, kit_bin)
    folder = os.path.join(root, "concurenti")
    for i in range(count):
        own = os.path.join(folder, f"c{i:03}")
        store_bench.make_contestant(own, i)
        for problem, every, source in (("medii", 12, SPINS), ("concurs", 25, CRASHES)):
            if i % every == every - 1:
                for name in os.listdir(own):
                    if name.startswith(problem + "."):
                        os.unlink(os.path.join(own, name))
                with open(os.path.join(own, f"{problem}.c"), "w") as f:
                    f.write(f"volatile int contestant_{i} = {i};\n" + source)
    return folder


def bare(root, contestants, jobs, work):
    """Seconds of the same compiles, then the same runs, each phase through xargs -P."""
    compiles, runs = [], []
    for contestant in sorted(os.listdir(contestants)):
        for name in sorted(os.listdir(os.path.join(contestants, contestant))):
            source = os.path.join(contestants, contestant, name)
            language = language_of(name)
            problem = os.path.splitext(name)[0]
            program = os.path.join(work, contestant, problem)
            os.makedirs(os.path.dirname(program), exist_ok=True)
            flags, libraries = LANGUAGES[language].compilers["kit"]
            compiles.append(" ".join(shlex.quote(part) for part in [LANGUAGES[language].tool] + flags + [
                "-o", program, "-x", language, source, "-x", "none"] + libraries))
            for d in range(10):
                given, wanted = FILES[problem]
                test = os.path.join(root, "probleme", problem, str(d), given)
                folder = os.path.join(work, contestant, f"{problem}-{d}")
                runs.append(f"mkdir -p {folder} && cd {folder} && cp {test} {given} && "
                            f"timeout 1 {program} > /dev/null 2>&1; test -f {wanted}")
    phases = []
    for commands in (compiles, runs):
        os.sync()
        start = time.perf_counter()
        subprocess.run(["xargs", "-0", "-P", str(jobs), "-n", "1", "sh", "-c"], input="\0".join(commands).encode(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        phases.append(time.perf_counter() - start)
    return phases, len(compiles), len(runs)


def graded(root, contestants, kit_bin, jobs, results):
    """Seconds of the grader's whole grading into a fresh results folder, and its profile line."""
    os.sync()
    start = time.perf_counter()
    done = subprocess.run([sys.executable, EVALUEAZA, "grade", os.path.join(root, "probleme"), contestants,
                           "--results", results, "-j", str(jobs), "--profile"],
                          env=dict(os.environ, KIT_BIN=kit_bin), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"the grading ended with status {done.returncode}: {done.stderr[-500:]}")
    profile = next((line for line in done.stderr.splitlines() if "profile:" in line), "")
    return seconds, profile.removeprefix("evalueaza: ")


def main():
    kit_bin = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bin"))
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 1
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    # The grader's modules byte-compiled, as its first grading on a machine leaves
    # them: where PYTHONDONTWRITEBYTECODE is set, every round would compile them again.
    compileall.compile_dir(os.path.join(HERE, "..", "tools", "grader"), quiet=1)
    with tempfile.TemporaryDirectory(prefix="contest-bench-") as root:
        contestants = make_contest(root, kit_bin, count)
        ratios = []
        for r in range(rounds):
            (compiling, running), compiles, runs = bare(root, contestants, jobs, os.path.join(root, f"bare-{r}"))
            if r == 0:
                print(f"{count} contestants x 3 problems x 10 tests ({compiles} compiles, {runs} runs, "
                      f"{(count // 12) * 10} of them spinning past 1 s), -j {jobs}:")
            bare_seconds = compiling + running
            grader_seconds, profile = graded(root, contestants, kit_bin, jobs, os.path.join(root, f"rezultate-{r}"))
            ratios.append(grader_seconds / bare_seconds)
            print(f"  round {r + 1}: the grader {grader_seconds:.1f} s, bare {bare_seconds:.1f} s "
                  f"(compiling {compiling:.1f} s, then running {running:.1f} s): {ratios[-1]:.2f} times")
            print(f"    {profile}")
        print(f"median over {rounds} rounds: {statistics.median(ratios):.2f} times")


if __name__ == "__main__":
    main()
