"""How an entry meets a test where more than one program runs: the programs
started at once, each in a sandbox of its own seat of the slot, joined only
by the pipes the grader makes, then waited for. The kinds (kinds/) say who
runs with whom and what their ends mean."""

import os


def pipe(sandbox, slot):
    """(read end, write end); each end is closed here once a run holds it.
    The pipe is the slot's user's, as root: a program that opens it again by
    its path (/dev/fd/N, as a manager opens its FIFOs) may then do so."""
    ends = os.pipe()
    sandbox.own(ends[0], slot)
    return ends


def start_all(sandbox, slot, parties):
    """Each party (Sandbox.start's arguments but the slot and the seat) started
    in the seat of its place: the calls that wait for each one's Run. A party
    not started (one before it could not be) has its streams closed."""
    waits = []
    try:
        for seat, party in enumerate(parties):
            waits.append(sandbox.start(slot=slot, seat=seat, **party))
    except BaseException:
        for party in parties[len(waits) + 1:]:
            for fd in party.get("streams", {}).values():
                os.close(fd)
        for wait in waits:  # each ends by its own limits
            wait()
        raise
    return waits


def together(sandbox, slot, parties):
    """The parties run at once, until each has ended: their Runs, in order."""
    return [wait() for wait in start_all(sandbox, slot, parties)]
