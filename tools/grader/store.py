"""The results store: one SQLite database in the results folder.

Every result is kept under a key made of what decides it, so that a later
grading finds it again while those things are unchanged and does again only
what changed:

  compiles  the source's bytes, its language, the compiler and its flags
  runs      the program's bytes, the test's input, the limits, how it is run
  checks    the run's answer, the checker's build, the test's input and reference

File contents (answers, inputs, references, compiler messages) are kept once
each, by their SHA-256, compressed where that makes them smaller. Compiled
programs are files of their own beside the database, named by their digest.

A row whose verdict is a judge error is kept to be shown, and done again by
the next grading. `again` remembers a grading --again that has not completed:
the same command goes on from it, taking what it stored. `standing` holds the cells of the last complete grading,
for `evalueaza show`. Only the grader's main process writes. Each finished
compile, run or check is handed to the store's writer thread as it ends, which
commits it at once on a connection of its own (WAL, synchronous FULL: a power
cut loses nothing that was committed); what ends while it commits goes in its
next commit. The main process never waits for the disk while the slots do:
until a row is committed, the store reads it back from what it was handed.
"""

import fcntl
import hashlib
import os
import queue
import sqlite3
import threading
import time
import zlib
from dataclasses import dataclass

SCHEMA_VERSION = 3
# From each version, what makes it the next: a store keeps its results across versions.
MIGRATIONS = {1: "ALTER TABLE runs ADD COLUMN time_limit REAL; ALTER TABLE runs ADD COLUMN memory_limit INTEGER;",
              2: "ALTER TABLE runs ADD COLUMN refused INTEGER;"}
FOLDER = ".evalueaza"

SCHEMA = """
CREATE TABLE blobs (sha TEXT PRIMARY KEY, size INTEGER NOT NULL, packed INTEGER NOT NULL, data BLOB NOT NULL);
CREATE TABLE compiles (key TEXT PRIMARY KEY, verdict TEXT NOT NULL, detail TEXT NOT NULL,
                       messages TEXT, program TEXT, at REAL NOT NULL);
CREATE TABLE runs (key TEXT PRIMARY KEY, verdict TEXT NOT NULL, detail TEXT NOT NULL, cpu REAL NOT NULL,
                   wall REAL NOT NULL, memory_kb INTEGER NOT NULL, answer TEXT, answer_state TEXT NOT NULL,
                   tries INTEGER NOT NULL, other_cpu REAL, at REAL NOT NULL, time_limit REAL, memory_limit INTEGER,
                   refused INTEGER);
CREATE TABLE checks (key TEXT NOT NULL, answer TEXT NOT NULL, answer_state TEXT NOT NULL, points REAL,
                     message TEXT NOT NULL, accepted INTEGER, at REAL NOT NULL,
                     PRIMARY KEY (key, answer, answer_state));
CREATE TABLE standing (name TEXT NOT NULL, problem TEXT NOT NULL, test TEXT NOT NULL, compile TEXT, run TEXT,
                       check_key TEXT, input TEXT NOT NULL, reference TEXT NOT NULL, input_name TEXT NOT NULL,
                       output_name TEXT NOT NULL, entry TEXT NOT NULL, PRIMARY KEY (name, problem, test));
CREATE TABLE report_folders (name TEXT PRIMARY KEY);
CREATE TABLE again (what TEXT PRIMARY KEY, since REAL NOT NULL);
"""


# A run's row as it is read.
RUN_COLUMNS = ("verdict, detail, cpu, wall, memory_kb, answer, answer_state, tries, other_cpu, time_limit, "
               "memory_limit, refused, at")


class StoreError(Exception):
    """The store cannot be used: one line for the organiser."""


def digest(*parts):
    """The SHA-256 of parts, each a str, bytes or number, kept apart."""
    h = hashlib.sha256()
    for part in parts:
        data = part if isinstance(part, bytes) else str(part).encode()
        h.update(str(len(data)).encode() + b":" + data)
    return h.hexdigest()


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.hexdigest()


def flush_file(path):
    """A file's bytes on disk, so that a power cut after this leaves them whole."""
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


@dataclass(frozen=True)
class Packed:
    """A file's bytes as the store keeps them, made where they are read (a
    worker), so that the one writer only inserts them. data is None for bytes
    that the writer has already been handed."""
    sha: str
    size: int
    packed: bool
    data: bytes

    @staticmethod
    def of(data, known=frozenset()):
        sha = hashlib.sha256(data).hexdigest()
        if sha in known:
            return Packed(sha, len(data), False, None)
        # The fastest level: most answers are text, and a tenth of the time buys little.
        squeezed = zlib.compress(data, 1) if len(data) > 64 else data
        smaller = len(squeezed) < len(data)
        return Packed(sha, len(data), smaller, squeezed if smaller else data)


class Store:
    """The store of a results folder: made by a grading, which holds it alone
    (create=True), or only read (create=False)."""

    def __init__(self, results_dir, create=True):
        self.folder = os.path.join(results_dir, FOLDER)
        self.programs = os.path.join(self.folder, "programe")
        path = self.path = os.path.join(self.folder, "rezultate.db")
        self._lock = None
        self.commit_seconds = 0.0  # the writer's, in its commits
        self._writer = None
        self._handed = queue.Queue()
        self._failed = None       # what stopped the writer: raised in the main process
        self._sequence = 0
        # Rows handed to the writer and not yet committed, each with the number
        # of the put that handed it: {kind: {key: (number, row as read)}}.
        self._pending = {"compile": {}, "run": {}, "check": {}, "blob": {}}
        self._pending_lock = threading.Lock()
        if not create:
            if not os.path.isfile(path):
                raise StoreError(f"no grading has been kept in {results_dir} (no {path})")
            self._connect(path, results_dir)
            return
        try:
            os.makedirs(self.programs, exist_ok=True)
            self._lock = open(os.path.join(self.folder, "lock"), "w")
        except OSError as error:
            raise StoreError(f"cannot make the results store in {results_dir}: {error.strerror}") from None
        try:
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise StoreError(f"another evalueaza is grading into {results_dir}: wait for it to end") from None
        self._connect(path, results_dir)

    def _connect(self, path, results_dir):
        try:
            self.db = sqlite3.connect(path, isolation_level=None)
            self.db.execute("PRAGMA journal_mode=WAL")
            self.db.execute("PRAGMA synchronous=FULL")
            version = self.db.execute("PRAGMA user_version").fetchone()[0]
            if version == 0 and not self.db.execute("SELECT 1 FROM sqlite_master").fetchone():
                self.db.executescript("BEGIN;" + SCHEMA + f"PRAGMA user_version={SCHEMA_VERSION}; COMMIT;")
                version = SCHEMA_VERSION
            while version in MIGRATIONS:
                self.db.executescript("BEGIN;" + MIGRATIONS[version] + f"PRAGMA user_version={version + 1}; COMMIT;")
                version += 1
            if version != SCHEMA_VERSION:
                raise StoreError(f"{path} was made by another version of evalueaza: "
                                 "grade into another --results folder")
        except sqlite3.DatabaseError as error:
            raise StoreError(f"the results store {path} cannot be read ({error}): "
                             "grade into another --results folder") from None

    def close(self):
        """What was handed to the writer committed, unless it failed (said
        already, or by drain()), and the store closed."""
        if self._writer is not None:
            self._handed.put(None)
            self._writer.join()
            self._writer = None
        self.db.close()
        if self._lock is not None:
            self._lock.close()

    # Reading.

    def _handed_row(self, kind, key):
        with self._pending_lock:
            handed = self._pending[kind].get(key)
        return handed[1] if handed else None

    def compile(self, key):
        return self._handed_row("compile", key) or self.db.execute(
            "SELECT verdict, detail, messages, program, at FROM compiles WHERE key=?", (key,)).fetchone()

    def run(self, key):
        return self._handed_row("run", key) or self.db.execute(f"SELECT {RUN_COLUMNS} FROM runs WHERE key=?",
                                                               (key,)).fetchone()

    def runs(self, keys):
        """{key: its row, as run() gives it} for those of keys that are stored, in a query or few."""
        found = {}
        for at in range(0, len(keys), 500):
            part = keys[at:at + 500]
            for key, *row in self.db.execute(
                    f"SELECT key, {RUN_COLUMNS} FROM runs WHERE key IN ({', '.join('?' * len(part))})", part):
                found[key] = tuple(row)
        for key in keys:
            found[key] = self._handed_row("run", key) or found.get(key)
        return {key: row for key, row in found.items() if row is not None}

    def check(self, key, answer, state):
        return self._handed_row("check", (key, answer or "", state)) or self.db.execute(
            "SELECT points, message, accepted, at FROM checks WHERE key=? AND answer=? AND answer_state=?",
            (key, answer or "", state)).fetchone()

    def blob(self, sha):
        row = self._handed_row("blob", sha) or self.db.execute(
            "SELECT packed, data FROM blobs WHERE sha=?", (sha,)).fetchone()
        if row is None:
            return None
        return zlib.decompress(row[1]) if row[0] else bytes(row[1])

    def has_blob(self, sha):
        return self._handed_row("blob", sha) is not None or self.db.execute(
            "SELECT 1 FROM blobs WHERE sha=?", (sha,)).fetchone() is not None

    def program_path(self, sha):
        return os.path.join(self.programs, sha)

    # Writing. put() hands its rows to the writer; every other write is one
    # transaction of the main process's, after what the writer was handed.

    @staticmethod
    def _blobs(db, blobs):
        db.executemany("INSERT OR IGNORE INTO blobs VALUES (?, ?, ?, ?)",
                       [(b.sha, b.size, int(b.packed), b.data) for b in blobs if b is not None and b.data is not None])

    def put(self, compiles=(), runs=(), checks=(), blobs=()):
        """Rows finished together, committed together by the writer; read back
        from here until they are. A commit that failed is raised here."""
        self._raise_failure()
        batch = self._batch(compiles, runs, checks, blobs)
        self._sequence += 1
        with self._pending_lock:
            self._mark(batch, self._sequence, keep=True)
        if self._writer is None:
            self._writer = threading.Thread(target=self._write, name="store-writer", daemon=True)
            self._writer.start()
        self._handed.put((self._sequence, batch))

    @staticmethod
    def _batch(compiles, runs, checks, blobs):
        """The rows as they are written, stamped now: a run's row is its key,
        what it did, when, the limits it ran under, and whether it was refused memory."""
        now = time.time()
        return ([row + (now,) for row in compiles], [row[:10] + (now,) + row[10:] for row in runs],
                [(key, answer or "", state, points, message, accepted, now)
                 for key, answer, state, points, message, accepted in checks],
                [b for b in blobs if b is not None and b.data is not None])

    def _mark(self, batch, number, keep):
        """The rows of a batch noted as handed (keep), or as committed: then no
        longer read from here, unless a later put handed them again."""
        compiles, runs, checks, blobs = batch
        rows = [("compile", row[0], row[1:]) for row in compiles]
        rows += [("run", row[0], row[1:10] + row[11:] + (row[10],)) for row in runs]
        rows += [("check", row[:3], row[3:]) for row in checks]
        rows += [("blob", b.sha, (int(b.packed), b.data)) for b in blobs]
        for kind, key, row in rows:
            if keep:
                self._pending[kind][key] = (number, row)
            elif self._pending[kind].get(key, (None,))[0] == number:
                del self._pending[kind][key]

    @classmethod
    def _insert(cls, db, batch):
        compiles, runs, checks, blobs = batch
        cls._blobs(db, blobs)
        db.executemany("INSERT OR REPLACE INTO compiles VALUES (?, ?, ?, ?, ?, ?)", compiles)
        db.executemany("INSERT OR REPLACE INTO runs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", runs)
        db.executemany("INSERT OR REPLACE INTO checks VALUES (?, ?, ?, ?, ?, ?, ?)", checks)

    def _write(self):
        """The writer thread: each commit takes every batch handed so far. One
        that fails is kept to be raised, and nothing more is committed: what is
        handed after it is only let go of, so that drain() still returns."""
        db = None
        ending = False
        while not ending:
            batches = [self._handed.get()]
            while not self._handed.empty():
                batches.append(self._handed.get())
            ending = None in batches
            try:
                work = [b for b in batches if b is not None]
                if work and self._failed is None:
                    db = db or self._writer_db()
                    start = time.perf_counter()
                    with db:
                        db.execute("BEGIN")
                        for _, batch in work:
                            self._insert(db, batch)
                    self.commit_seconds += time.perf_counter() - start
                    with self._pending_lock:
                        for number, batch in work:
                            self._mark(batch, number, keep=False)
            except Exception as error:  # raised in the main process, whatever it is
                self._failed = error
            finally:
                for _ in batches:
                    self._handed.task_done()
        if db is not None:
            db.close()

    def _writer_db(self):
        db = sqlite3.connect(self.path, isolation_level=None)
        db.execute("PRAGMA synchronous=FULL")
        return db

    def _raise_failure(self):
        if self._failed is not None:
            raise self._failed

    def drain(self):
        """Everything handed to the writer committed; what stopped it raised."""
        if self._writer is not None:
            self._handed.join()
        self._raise_failure()

    def set_standing(self, rows, blobs):
        """The cells of a grading just completed, in place of the last one's."""
        self.drain()
        with self.db:
            self.db.execute("BEGIN")
            self._blobs(self.db, blobs)
            self.db.execute("DELETE FROM standing")
            self.db.executemany("INSERT INTO standing VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)

    def standing(self, name, problem, test):
        return self.db.execute("SELECT compile, run, check_key, input, reference, input_name, output_name, entry "
                               "FROM standing WHERE name=? AND problem=? AND test=?",
                               (name, problem, test)).fetchone()

    def standing_problems(self, name):
        return [row[0] for row in self.db.execute(
            "SELECT DISTINCT problem FROM standing WHERE name=? ORDER BY problem", (name,))]

    def again_since(self, what):
        """When the grading --again of `what` that has not completed started; now if none has."""
        row = self.db.execute("SELECT since FROM again WHERE what=?", (what,)).fetchone()
        if row is not None:
            return row[0]
        since = time.time()
        self.drain()
        with self.db:
            self.db.execute("BEGIN")
            self.db.execute("DELETE FROM again")
            self.db.execute("INSERT INTO again VALUES (?, ?)", (what, since))
        return since

    def again_done(self):
        self.drain()
        with self.db:
            self.db.execute("BEGIN")
            self.db.execute("DELETE FROM again")

    def report_folders(self):
        return {row[0] for row in self.db.execute("SELECT name FROM report_folders")}

    def set_report_folders(self, names):
        self.drain()
        with self.db:
            self.db.execute("BEGIN")
            self.db.execute("DELETE FROM report_folders")
            self.db.executemany("INSERT INTO report_folders VALUES (?)", [(n,) for n in names])
