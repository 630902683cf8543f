#!/usr/bin/env python3
"""The grader's speed on a synthetic contest.

  bench/grader_bench.py KIT_BIN [CONTESTANTS] [SPINNERS]

Makes a contest of 10 tests and CONTESTANTS contestants (default 50): copies of
the kit's three averages solvers, a few that answer "NU", and SPINNERS
(default 5) that never end and hit the time limit on every test. Prints the
sandbox's extra cost per run (median of runs of medii in the sandbox against
the same runs started directly), a run of two programs that talk (a question
and its answer through the grader's pipes, each in a sandbox of its own)
against a single run of one of them, a trivial Python 3 and Java program in
the sandbox against the same started bare (the sandbox's share of an
interpreter's or a JVM's start), and the whole grading's wall time one run at
a time and with -j the number of processors.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from grader import languages  # noqa: E402
from grader import runs as talking  # noqa: E402
from grader.sandbox import Limits, Sandbox  # noqa: E402

# One question and its answer: the asker writes a line and reads the reply, the answerer replies.
ASKER = '#include <stdio.h>\nint main(void) { char r[16]; puts("1"); fflush(stdout); return !fgets(r, 16, stdin); }\n'
ANSWERER = '#include <stdio.h>\nint main(void) { char q[16]; if (!fgets(q, 16, stdin)) return 1; puts("2"); return 0; }\n'


TESTS = ["9.5 10", "10 10", "10 9", "6.25 10", "8 7", "9.99 10", "7.5 8", "5 5", "4 3", "8.25 9"]
TIME_LIMIT = 0.2
EVALUEAZA = os.path.join(HERE, "..", "tools", "evalueaza")


def make_contest(root, kit_bin, contestants, spinners):
    for d, text in enumerate(TESTS):
        os.makedirs(os.path.join(root, "teste", str(d)))
        with open(os.path.join(root, "teste", str(d), "medii.in"), "wb") as f:
            f.write(text.encode() + b"\r\n")
    folder = os.path.join(root, "concurenti")
    os.makedirs(folder)
    solvers = ["medii", "noteflux", "notesuma"]
    for i in range(contestants):
        path = os.path.join(folder, f"c{i:02}")
        if i < spinners:
            with open(path, "w") as f:
                f.write("#!/bin/sh\nwhile :; do :; done\n")
        elif i < spinners + 5:
            with open(path, "w") as f:
                f.write("#!/bin/sh\nprintf 'NU\\r\\n' > medii.out\n")
        else:
            shutil.copyfile(os.path.join(kit_bin, solvers[i % 3]), path)
        os.chmod(path, 0o755)
    env = dict(os.environ, KIT_BIN=kit_bin)
    subprocess.run([sys.executable, EVALUEAZA, "references", os.path.join(root, "teste")], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    return env


def sandbox_cost(root, kit_bin, runs=60):
    """Median seconds of medii on test 3 started directly and in the sandbox."""
    medii = os.path.join(kit_bin, "medii")
    test_input = os.path.join(root, "teste", "3", "medii.in")
    direct, confined = [], []
    sandbox = Sandbox(os.path.join(kit_bin, "sandbox_init"))
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as work:
            start = time.perf_counter()
            shutil.copyfile(test_input, os.path.join(work, "medii.in"))
            subprocess.run([medii], cwd=work, check=True)
            shutil.copyfile(os.path.join(work, "medii.out"), os.path.join(work, "answer"))
            direct.append(time.perf_counter() - start)
            start = time.perf_counter()
            run = sandbox.run(medii, {"medii.in": test_input}, {"medii.out": os.path.join(work, "answer")},
                              Limits())
            confined.append(time.perf_counter() - start)
            assert run.verdict == "ok", run
    return statistics.median(direct), statistics.median(confined)


def pair_cost(root, kit_bin, runs=60):
    """Median seconds of the asker alone (its reply from a file) and of the two talking."""
    programs = {}
    for name, source in (("asker", ASKER), ("answerer", ANSWERER)):
        with open(os.path.join(root, name + ".c"), "w") as f:
            f.write(source)
        programs[name] = os.path.join(root, name)
        subprocess.run(["cc", "-O2", "-static", "-o", programs[name], programs[name] + ".c"], check=True)
    reply = os.path.join(root, "reply")
    with open(reply, "w") as f:
        f.write("2\n")
    sandbox = Sandbox(os.path.join(kit_bin, "sandbox_init"))
    alone, pair = [], []
    for _ in range(runs):
        start = time.perf_counter()
        run = sandbox.run(programs["asker"], {"reply": reply}, {}, Limits(), stdin="reply")
        alone.append(time.perf_counter() - start)
        assert run.verdict == "ok", run
        start = time.perf_counter()
        to_asker, from_asker = talking.pipe(sandbox, 0), talking.pipe(sandbox, 0)
        ended = talking.together(sandbox, 0, [
            dict(program=programs["asker"], inputs={}, collect={}, limits=Limits(),
                 streams={0: to_asker[0], 1: from_asker[1]}),
            dict(program=programs["answerer"], inputs={}, collect={}, limits=Limits(),
                 streams={0: from_asker[0], 1: to_asker[1]})])
        pair.append(time.perf_counter() - start)
        assert all(r.verdict == "ok" for r in ended), ended
    return statistics.median(alone), statistics.median(pair)


def interpreter_cost(root, kit_bin, runs=20):
    """{language: (median seconds bare, in the sandbox)} of a program that prints one line."""
    from grader import steps
    sources = {"python3": ("hello.py", "print('hello')\n"),
               "java": ("Hello.java", "public class Hello { public static void main(String[] a) { "
                                      "System.out.println(\"hello\"); } }\n")}
    sandbox = Sandbox(os.path.join(kit_bin, "sandbox_init"))
    programs = os.path.join(root, "programs")
    os.makedirs(programs, exist_ok=True)
    found = {}
    for language, (name, text) in sources.items():
        path = os.path.join(root, name)
        with open(path, "w") as f:
            f.write(text)
        built = steps.compile_source(sandbox, path, "kit", ({}, []), programs, 0)
        assert built["verdict"] == "ok", built
        entry = languages.runnable(language, "kit", os.path.join(programs, built["program"]), Limits())
        bare, confined = [], []
        for _ in range(runs):
            with tempfile.TemporaryDirectory() as work:
                for inside, outside in entry["inputs"].items():
                    shutil.copyfile(outside, os.path.join(work, inside))
                start = time.perf_counter()
                subprocess.run([entry["program"]] + entry["args"], cwd=work, check=True, stdout=subprocess.DEVNULL)
                bare.append(time.perf_counter() - start)
            start = time.perf_counter()
            run = sandbox.run(entry["program"], entry["inputs"], {}, entry["limits"], args=entry["args"])
            confined.append(time.perf_counter() - start)
            assert run.verdict == "ok", run
        found[language] = statistics.median(bare), statistics.median(confined)
    return found


def grading_seconds(root, env, jobs):
    start = time.perf_counter()
    subprocess.run([sys.executable, EVALUEAZA, "grade", os.path.join(root, "teste"),
                    os.path.join(root, "concurenti"), "--results", os.path.join(root, f"rez{jobs}"),
                    "--time", str(TIME_LIMIT), "-j", str(jobs)],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    kit_bin = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bin"))
    contestants = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    spinners = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    cores = os.cpu_count() or 1
    with tempfile.TemporaryDirectory(prefix="grader-bench-") as root:
        env = make_contest(root, kit_bin, contestants, spinners)
        direct, confined = sandbox_cost(root, kit_bin)
        print(f"medii (5,942 lines), median of 60: started directly {direct * 1000:.1f} ms, "
              f"in the sandbox {confined * 1000:.1f} ms: {(confined - direct) * 1000:.1f} ms more a run")
        alone, pair = pair_cost(root, kit_bin)
        print(f"two programs that talk, median of 60: one alone {alone * 1000:.1f} ms, the pair "
              f"{pair * 1000:.1f} ms: {(pair - alone) * 1000:.1f} ms more")
        for language, (bare, confined) in interpreter_cost(root, kit_bin).items():
            print(f"a {language} program that prints a line, median of 20: bare {bare * 1000:.1f} ms, in the "
                  f"sandbox {confined * 1000:.1f} ms: {(confined - bare) * 1000:.1f} ms more")
        runs = contestants * len(TESTS)
        serial = grading_seconds(root, env, 1)
        parallel = grading_seconds(root, env, cores)
        print(f"{contestants} contestants x {len(TESTS)} tests ({runs} runs, {spinners * len(TESTS)} at the "
              f"{TIME_LIMIT} s time limit): -j 1 {serial:.1f} s, -j {cores} {parallel:.1f} s: "
              f"{serial / parallel:.1f} times faster, {serial / parallel / cores:.2f} x the processors")


if __name__ == "__main__":
    main()
