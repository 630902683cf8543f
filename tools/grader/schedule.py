"""The one stream of work of a grading: compiles, runs and checks waiting for a
slot, each made once for all that wait for its result. It knows what a task
is for only by its kind ("compile", "run", "repeat", "check") and its key;
what a result means is grading.py's."""

from collections import deque
from dataclasses import dataclass

# The order in which waiting tasks are taken: a repeat first (its first try is
# in hand), then what others wait for (a compile: a contestant's runs; a check
# of a stored answer), then runs. Of the runs, a program's first comes before
# the others' rest: what each program does is known early, and the runs of one
# that meets its time limit (hurried) are started long before the tail. Of the
# rest, a slot takes the next of the program it ran last, where one waits, and
# else the first program waiting that no other slot is on: its sandbox keeps
# the program's copy in memory from one run to the next (a copy for each run
# took a third of a short run's cost).
ORDER = ("repeat", "compile", "check", "run")


@dataclass
class Task:
    kind: str           # one of ORDER
    key: tuple
    work: tuple         # (function, args) for the worker
    avoid: int = None   # the slot not to use: a repeat's first slot
    first: dict = None  # a repeat's first outcome
    group: str = None   # what it has in common with others (a run's program), to hurry them together
    taken: bool = False    # handed to a slot


class Schedule:
    def __init__(self):
        self.jobs = 1               # the slots there are
        self.queues = {kind: deque() for kind in ORDER}
        self.firsts = deque()       # the runs that are the first of their group
        self.hurried = deque()      # runs hurried, ahead of all others (each still in its queue, skipped there)
        self.in_queue = {}          # (kind, group) -> a deque of its tasks put in a queue: hurried without a look at the rest
        self.groups = set()         # the groups a run of which has been queued
        self.waiting = {}           # (kind, key) -> what waits for the task's result
        self.untaken = 0            # tasks made and not handed to a slot yet
        self.last_group = {}        # slot -> the group of the last run handed to it
        self.groups_waiting = {}    # the groups with runs in the queue, in the order they came (a dict as a list)
        self.first_queued = None    # called as the first task waits: the slots can start then

    def wait(self, kind, key, waiter, work, group=None):
        """waiter waits for the task of this key, made once for all that wait for it."""
        if (kind, key) not in self.waiting:
            if self.first_queued is not None:
                self.first_queued()
                self.first_queued = None
            self.waiting[(kind, key)] = []
            self.untaken += 1
            task = Task(kind, key, work, group=group)
            if kind == "run" and group is not None and group not in self.groups:
                self.groups.add(group)
                self.firsts.append(task)
            else:
                self.queues[kind].append(task)
                if group is not None:
                    self.in_queue.setdefault((kind, group), deque()).append(task)
                    if kind == "run":
                        self.groups_waiting[group] = None
        self.waiting[(kind, key)].append(waiter)

    def hurry(self, kind, group):
        """The waiting tasks of this kind and group first: a program that ran to
        its time limit once likely runs to it on its other tests, the longest
        work, best started before the tail rather than left for it."""
        ahead = [task for task in self.in_queue.pop((kind, group), ()) if not task.taken]
        if ahead:
            self.in_queue[(kind, group)] = deque(ahead)  # hurried again if it meets its limit again
        self.hurried.extendleft(reversed(ahead))  # the latest first, in their own order

    def repeat(self, task, slot, first):
        """The task again, in another slot where there is one, its first outcome kept."""
        self.queues["repeat"].append(Task("repeat", task.key, task.work, avoid=slot, first=first, group=task.group))
        self.untaken += 1

    def waiters(self, kind, key):
        return self.waiting[(kind, key)]

    def done(self, kind, key):
        """What waited for the task, now that it has its result."""
        return self.waiting.pop((kind, key))

    def _next_run_of_a_program(self, idle):
        """(slot, run) of the program an idle slot ran last, or of the first
        program that no slot is on; None where every program waiting has a
        slot on it (the queue's first then, whichever slot is on it)."""
        for slot in sorted(idle):
            task = self._next_of("run", self.last_group.get(slot))
            if task is not None:
                return slot, task
        on, done = set(self.last_group.values()), []
        try:
            for group in self.groups_waiting:
                task = self._next_of("run", group)
                if task is None:
                    done.append(group)
                elif group not in on:
                    return min(idle), task
        finally:
            for group in done:
                del self.groups_waiting[group]
        return None

    def _next_of(self, kind, group):
        """The next waiting task of this kind and group, or None."""
        return _first_untaken(self.in_queue.get((kind, group)))

    def pending(self):
        """The tasks waiting for a slot."""
        return self.untaken

    def next_task(self, idle):
        """(slot, task) for one of the idle slots, or None."""
        chosen = self._next(idle)
        if chosen is not None:
            slot, task = chosen
            task.taken = True
            self.untaken -= 1
            if task.group is not None:
                self.last_group[slot] = task.group
        return chosen

    def _next(self, idle):
        repeats = self.queues["repeat"]
        for i, task in enumerate(repeats):
            others = idle - {task.avoid}
            if others or self.jobs == 1:
                del repeats[i]
                return min(others or idle), task
        for kind in ORDER[1:]:
            queue = self.queues[kind]
            if kind == "run":
                if _first_untaken(self.hurried) is not None:  # one hurried twice is taken the first time
                    return min(idle), self.hurried.popleft()
                if self.firsts:
                    return min(idle), self.firsts.popleft()
                chosen = self._next_run_of_a_program(idle)
                if chosen is not None:
                    return chosen
            if _first_untaken(queue) is not None:  # one hurried is taken ahead of its place
                return min(idle), queue.popleft()
        return None


def _first_untaken(tasks):
    """The first of a deque of tasks not handed to a slot yet, those before it
    dropped; None if there is none."""
    while tasks and tasks[0].taken:
        tasks.popleft()
    return tasks[0] if tasks else None
