#!/usr/bin/env python3
"""The results store's cost, and what it saves, on a contest of sources.

  bench/store_bench.py KIT_BIN [CONTESTANTS] [JOBS]

Makes a contest of the kit's three problems, 10 tests each, and CONTESTANTS
(default 300) contestants who hand in the bundled sample contest's sources,
each made a program of its own. Times a full grading, the same grading again
with nothing changed, and again with one contestant added (beside that
contestant graded alone, its own compiles and runs), and the time the grader's
main process spent in the store during the full grading.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from grader import cli, store  # noqa: E402

SAMPLES = os.path.join(HERE, "..", "samples", "trei_probleme", "concurenti")
EVALUEAZA = os.path.join(HERE, "..", "tools", "evalueaza")
# Tests 0 and 6 are those whose answer may be "NU".
MEDII = ["10 9", "9.5 10", "10 10", "6.25 10", "8 7", "7.5 8", "9.99 10", "5 5", "8.25 9", "9 9"]


def make_tests(root, kit_bin):
    rng = random.Random(7)
    for problem in ("medii", "concurs", "banda"):
        for d in range(10):
            folder = os.path.join(root, "probleme", problem, str(d))
            os.makedirs(folder)
            if problem == "medii":
                text = MEDII[d]
            elif problem == "concurs":
                n, p = rng.randint(6, 10), rng.randint(2, 4)
                text = f"{n} {p}\n" + " ".join(str(rng.randint(1, 100)) for _ in range(n))
            else:
                n, capacity = rng.randint(15, 25), rng.randint(50, 200)
                text = f"{n} {capacity}\n" + " ".join(str(rng.randint(1, capacity)) for _ in range(n))
            with open(os.path.join(folder, f"{problem}.in"), "w", newline="\r\n") as f:
                f.write(text + "\n")
    subprocess.run([sys.executable, EVALUEAZA, "references", os.path.join(root, "probleme")], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, KIT_BIN=kit_bin))


def make_contestant(folder, i):
    """The i-th contestant: one of the sample contestants' sources, with a
    variable of its own, so that no two compile to the same program."""
    samples = sorted(os.listdir(SAMPLES))
    own = os.path.join(SAMPLES, samples[i % len(samples)])
    os.makedirs(folder)
    for name in os.listdir(own):
        with open(os.path.join(own, name)) as f:
            source = f.read()
        with open(os.path.join(folder, name), "w") as f:
            f.write(f"volatile int contestant_{i} = {i};\n" + source)


class MemoryStore(store.Store):
    """The same store in memory and unsynced: the grading as it would be with
    no store to keep it (a baseline, not a store)."""

    def _connect(self, path, results_dir):
        super()._connect(":memory:", results_dir)
        self.db.execute("PRAGMA synchronous=OFF")

    def put(self, compiles=(), runs=(), checks=(), blobs=()):
        with self.db:  # in this process: a writer's connection would be another database
            self.db.execute("BEGIN")
            self._insert(self.db, self._batch(compiles, runs, checks, blobs))


def timed_grading(root, contestants, results, jobs):
    """Seconds of one grading, in this process, and the seconds its store took."""
    spent = [0.0]

    def counted(method):
        def call(*args, **kwargs):
            start = time.perf_counter()
            try:
                return method(*args, **kwargs)
            finally:
                spent[0] += time.perf_counter() - start
        return call

    originals = {}
    for name in ("__init__", "compile", "run", "check", "blob", "has_blob", "put", "set_standing", "standing",
                 "report_folders", "set_report_folders", "again_done", "close"):
        originals[name] = getattr(store.Store, name)
        setattr(store.Store, name, counted(originals[name]))
    sys.argv = ["evalueaza", "grade", os.path.join(root, "probleme"), contestants, "--results", results,
                "-j", str(jobs)]
    start = time.perf_counter()
    try:
        cli.main()
    except SystemExit as end:
        if end.code:
            raise RuntimeError(f"the grading ended with status {end.code}") from None
    finally:
        for name, method in originals.items():
            setattr(store.Store, name, method)
    return time.perf_counter() - start, spent[0]


def main():
    kit_bin = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bin"))
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 1
    os.environ["KIT_BIN"] = kit_bin
    with tempfile.TemporaryDirectory(prefix="store-bench-") as root:
        make_tests(root, kit_bin)
        contestants = os.path.join(root, "concurenti")
        for i in range(count):
            make_contestant(os.path.join(contestants, f"c{i:03}"), i)
        devnull = os.open(os.devnull, os.O_WRONLY)
        out, err = os.dup(1), os.dup(2)
        os.dup2(devnull, 1)  # the grader's table
        os.dup2(devnull, 2)  # and its progress
        try:
            results = os.path.join(root, "rezultate")
            real = store.Store
            cli.Store = MemoryStore
            try:
                baseline, _ = timed_grading(root, contestants, os.path.join(root, "rezultate-memorie"), jobs)
            finally:
                cli.Store = real
            full, in_store = timed_grading(root, contestants, results, jobs)
            unchanged, _ = timed_grading(root, contestants, results, jobs)
            make_contestant(os.path.join(contestants, "nou"), count)
            added, _ = timed_grading(root, contestants, results, jobs)
            alone = os.path.join(root, "singur")
            shutil.copytree(os.path.join(contestants, "nou"), os.path.join(alone, "nou"))
            own, _ = timed_grading(root, alone, os.path.join(root, "rezultate-singur"), jobs)
        finally:
            os.dup2(out, 1)
            os.dup2(err, 2)
        runs = (count + 1) * 30
        print(f"{count} contestants x 3 problems x 10 tests, sources compiled, -j {jobs}: full grading {full:.1f} s; "
              f"with the store in memory, unsynced, {baseline:.1f} s: the store costs {full - baseline:+.1f} s "
              f"({(full - baseline) / baseline * 100:+.1f}%); the main process spent {in_store:.1f} s in it")
        print(f"again, nothing changed: {unchanged:.2f} s")
        print(f"again, one contestant added: {added:.2f} s; that contestant graded alone: {own:.2f} s "
              f"({added - own:+.2f} s); {runs} runs in the store")


if __name__ == "__main__":
    main()
