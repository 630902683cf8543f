"""The grader's parallel slots: one worker process per slot, for its life.

Each worker owns one slot (and so, as root, one sandbox user), takes one task
at a time from the grader's main process and hands back what it found; it
never writes the results. Processes, not threads: the grader's own work for a
run (starting processes, copying files, digests) then runs on every core.

A worker dies with the grader. Told to stop (SIGTERM), it ends its sandboxes
and the run in progress and removes its temporary files; Ctrl-C at the
terminal reaches it too, and it leaves that to the main process.
"""

import ctypes
import multiprocessing
import os
import selectors
import signal
import tempfile
import time
from collections import deque

from . import sandbox

# Seconds a stopping worker gets to end its runs before it is killed.
STOP_SECONDS = 10
# Tasks a worker holds at once: the one it does and the next two, while there
# is work enough for every slot to hold as many (with one next task, a slot
# waited for the main process 1 to 10 ms some 600 times in a contest of 300,
# 1.4 s of slots); only the one next towards the end, when a task held behind
# another in one slot would leave another slot idle.
HELD, HELD_AT_THE_END = 3, 2
# The signals that stop a grading.
STOP_SIGNALS = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


class WorkerFault:
    """What a task that failed in its worker hands back: the grader's own fault."""

    def __init__(self, why):
        self.why = why


class WorkerDied(Exception):
    """A worker ended without being told to (the machine's OOM killer, a kill from outside)."""


def _died(slot):
    return (f"the grader's worker for slot {slot} ended: what was finished is kept; "
            "give the same command again")


class _Stop(BaseException):
    """Raised in a worker told to stop, so that its `with` blocks clean up."""


def _stop(signum, frame):
    raise _Stop()


def _worker(connection, slot, scratch, grader):
    ctypes.CDLL(None, use_errno=True).prctl(sandbox.PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != grader:
        os._exit(1)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, _stop)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)  # blocked by the grader while it started this one
    # Every temporary file of the worker's, removed with the grading's; in a
    # folder of its own, where the other slots' files do not wait on it.
    tempfile.tempdir = tempfile.mkdtemp(prefix=f"slot{slot}-", dir=scratch)
    os.chmod(tempfile.tempdir, 0o711)  # as the grading's: a run's user reaches its folder in it
    try:
        while True:
            work, args = connection.recv()
            start = time.perf_counter()
            try:
                result = work(*args, slot)
            except Exception as error:  # the task's, not the worker's: it takes the next one
                result = WorkerFault(f"{type(error).__name__}: {error}")
            connection.send((result, time.perf_counter() - start))
    except (_Stop, EOFError, OSError):
        pass
    finally:
        while True:  # a second SIGTERM may come before the first is dealt with
            try:
                signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
                break
            except _Stop:
                pass
        sandbox.stop_servers()
        os._exit(0)


class Slots:
    """jobs workers; run() hands out tasks as slots come free, and keeps the
    seconds each kind of task took in its worker (busy)."""

    def __init__(self, jobs, scratch):
        context = multiprocessing.get_context("spawn")
        self.workers = []
        self.ended = []  # let go, not waited for yet
        self.busy = {}
        # A signal that stops the grading waits until the workers are started, so
        # that the grader stops them all. A new process does not take the mask, and
        # Python would raise Ctrl-C in a starting worker's imports, each printing its
        # traceback: a worker starts with it ignored, which it stays, and one pressed
        # just as a worker is being started is lost (pressed again, it stops the grading).
        held = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
        try:
            for slot in range(jobs):
                ours, theirs = context.Pipe()
                process = context.Process(target=_worker, args=(theirs, slot, scratch, os.getpid()), daemon=True)
                interrupt = signal.signal(signal.SIGINT, signal.SIG_IGN)
                try:
                    process.start()
                finally:
                    signal.signal(signal.SIGINT, interrupt)
                theirs.close()
                self.workers.append((process, ours))
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, held)

    def run(self, next_task, waiting, done, stopping, wakeup):
        """Hands out tasks until none is left and none is running.

        next_task(slots) gives (slot, task) for one of these slots, or None
        while none fits; task.work is (function, args), called in the worker as
        function(*args, slot). waiting() says how many tasks wait for a slot.
        done([(slot, task, result)]) is called in this process with the tasks
        that ended together, and may make further tasks. stopping() says that
        the grading is to stop: then no task is handed out or taken back, and
        run() returns False. wakeup is a descriptor that a signal makes
        readable.

        Each worker holds its next tasks while it does one, so that it never
        waits for this process between tasks.
        """
        held = {slot: deque() for slot in range(len(self.workers))}
        # Registered once: the loop turns once or more for each task.
        ready_to = selectors.DefaultSelector()
        for slot, (process, connection) in enumerate(self.workers):
            ready_to.register(connection, selectors.EVENT_READ, (slot, connection))
            ready_to.register(process.sentinel, selectors.EVENT_READ, (slot, None))
        ready_to.register(wakeup, selectors.EVENT_READ, (None, None))
        try:
            while True:
                if stopping():
                    return False
                self._hand_out(held, next_task, waiting)
                if not any(held.values()):
                    return True
                ready = [key.data for key, _ in ready_to.select()]
                if stopping():
                    return False
                ended = []
                for slot, connection in ready:
                    try:
                        while connection is not None and held[slot] and connection.poll():
                            task = held[slot].popleft()
                            result, seconds = connection.recv()
                            self.busy[task.kind] = self.busy.get(task.kind, 0.0) + seconds
                            ended.append((slot, task, result))
                    except (EOFError, OSError):
                        raise WorkerDied(_died(slot)) from None
                if ended:
                    # The slots freed take what waits already before the results are
                    # stored: a commit waits for the disk, and a slot would wait with it.
                    self._hand_out(held, next_task, waiting)
                    done(ended)
                for slot, connection in ready:
                    # A worker's end, once what it sent before it is read.
                    if slot is not None and connection is None and not (held[slot] and self.workers[slot][1].poll()):
                        raise WorkerDied(_died(slot))
        finally:
            ready_to.close()

    def _hand_out(self, held, next_task, waiting):
        """Tasks to the slots holding the fewest first, up to HELD each."""
        for load in range(HELD):
            if load >= HELD_AT_THE_END and waiting() < len(held) * HELD:
                break
            slots = {slot for slot, tasks in held.items() if len(tasks) == load}
            while slots:
                chosen = next_task(slots)
                if chosen is None:
                    break
                slot, task = chosen
                slots.discard(slot)
                held[slot].append(task)
                self.workers[slot][1].send(task.work)

    def keep(self, jobs):
        """Only the first jobs workers, the others ended: started before the
        grading knew how much work there is. Before any task."""
        extra, self.workers = self.workers[jobs:], self.workers[:jobs]
        self._end(extra, stop=True)
        # A slot for each processor the grading may use: each slot's runs on a
        # processor of their own, as judges pin theirs, so that a run does not move
        # between processors nor share one with another slot's (the slots' work
        # took 2% less; a program may widen its own again, and runs then as it
        # would unpinned). With fewer slots, something else may be using the rest
        # (another grading, a test beside it): the system places them.
        cpus = sorted(os.sched_getaffinity(0))
        if len(self.workers) == len(cpus):
            for cpu, (process, _) in zip(cpus, self.workers):
                try:
                    os.sched_setaffinity(process.pid, {cpu})  # its sandboxes and their runs with it
                except ProcessLookupError:
                    pass  # ended already: run() says so

    def let_go(self):
        """Every worker told that no task is coming: it ends its sandboxes and
        exits by itself, while this process goes on; close() waits for it."""
        for _, connection in self.workers:
            connection.close()
        self.ended, self.workers = self.ended + self.workers, []

    def close(self, stop=True):
        """Ends every worker and waits for it: at once, with its sandboxes and
        the run in progress (stop), or as it finishes its task."""
        self._end(self.workers, stop)
        self._end(self.ended, stop=False)
        self.workers, self.ended = [], []

    @staticmethod
    def _end(workers, stop):
        for process, connection in workers:
            connection.close()
            if stop and process.is_alive():
                process.terminate()
        for process, _ in workers:
            process.join(STOP_SECONDS)
            if process.is_alive():
                process.kill()
                process.join()
