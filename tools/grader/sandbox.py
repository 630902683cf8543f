"""The one way the grader runs code it does not trust.

Every contestant's program runs here, in a bubblewrap sandbox: its own PID,
network (loopback only), IPC, UTS, user and mount namespaces; a read-only view
of the system's /usr and library folders, a minimal /dev and its own /proc; a
size-limited tmpfs as its working folder holding only its input files, the one
writable place; a clean environment; no capabilities. Inside, sandbox_init
(tools/sandbox_init.cpp) sets the limits, measures the run, kills all of it at
a limit or at its end, and copies out the files asked for when they are regular
files of the run, no larger than the output limit.

Each parallel slot keeps one such sandbox for its runs, one after another:
sandbox_init --serve is its pid 1, out of reach of the runs' signals, and after
each run removes everything the run left (processes, System V objects, files)
before it says it is ready for the next; where it cannot, the slot gets a new
sandbox. Starting bubblewrap is most of a sandbox's cost, and sandboxes started
at once wait for each other's mounts.

When the grader runs as root, each slot's sandbox runs as a user of its own
(SLOT_UID_BASE + slot) with no capabilities, so that the per-user process
limit is per slot and nothing runs as root.
"""

import contextlib
import ctypes
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

from .verdicts import CRASHED, JUDGE_ERROR, MEMORY_LIMIT, OK, OUTPUT_LIMIT, TIME_LIMIT  # noqa: F401

SLOT_UID_BASE = 64000
# A run's margin past its time limit: this share of it, and at least these seconds.
MARGIN_SHARE, MARGIN_SECONDS = 0.1, 0.05
PR_SET_PDEATHSIG, PR_GET_PDEATHSIG = 1, 2
_libc = ctypes.CDLL(None, use_errno=True)
# Seconds the grader waits beyond the wall-clock limit before it kills a
# sandbox that has not ended by itself (sandbox_init ends it at the limit).
GRACE_SECONDS = 5
# Seconds a slot's sandbox may take to start, or to clean up after a run.
READY_SECONDS = 30


class SandboxUnavailable(Exception):
    pass


# sandbox_init's status for a fault of its own.
OWN_FAULT_STATUS = 2


@dataclass(frozen=True)
class Limits:
    time: float = 1.0        # CPU seconds, over all the run's processes
    wall_factor: float = 3.0  # the wall-clock limit, as a multiple of the time
    memory: int = 256        # MB, the whole run (0: none)
    output: int = 64         # MB, each file the run writes and each file copied out
    processes: int = 1       # the program itself, and what it may start
    files: int = 64          # open at once
    resident_only: bool = False  # memory counted as resident alone, the address space not limited
    read_only: bool = False  # the run may not create, change or remove files (its streams it writes)

    @property
    def wall(self):
        return self.time * self.wall_factor

    @property
    def margin(self):
        """How far past its time limit a run goes before it is stopped: one
        that ends inside the margin is past the limit but may be noise, and is
        run again; one stopped at its end is a clear time limit."""
        return max(MARGIN_SECONDS, MARGIN_SHARE * self.time)


@dataclass
class Run:
    verdict: str              # OK, TIME_LIMIT, MEMORY_LIMIT, OUTPUT_LIMIT, CRASHED or JUDGE_ERROR
    detail: str = ""          # for a crash: "exit status 3", "signal 11"; for a judge error, why
    cpu: float = 0.0          # seconds
    wall: float = 0.0         # seconds
    memory_kb: int = 0        # peak resident memory
    collected: dict = field(default_factory=dict)  # name -> present/absent/link/special/large
    exit_code: int = None     # the program's exit status, when it exited
    ended: float = None       # when it ended, in seconds of time.monotonic()
    refused: bool = False     # it asked for memory past its limit and was refused: what it did hangs on the limit

    def describe(self):
        return f"{self.verdict}: {self.detail}" if self.detail else self.verdict


def static_size(path):
    """The bytes a program's loaded segments take before it runs (an ELF file's
    PT_LOAD sizes in memory), or 0 for a file of another kind."""
    try:
        with open(path, "rb") as f:
            header = f.read(64)
            if len(header) < 52 or header[:4] != b"\x7fELF" or header[4] not in (1, 2):
                return 0
            wide, order = header[4] == 2, "<" if header[5] == 1 else ">"
            phoff, = struct.unpack_from(order + ("Q" if wide else "I"), header, 32 if wide else 28)
            size, count = struct.unpack_from(order + "HH", header, 54 if wide else 42)
            f.seek(phoff)
            table = f.read(size * count)
    except (OSError, struct.error):
        return 0
    total = 0
    for i in range(len(table) // size if size else 0):
        kind, = struct.unpack_from(order + "I", table, i * size)
        if kind == 1:  # PT_LOAD
            memsz, = struct.unpack_from(order + ("Q" if wide else "I"), table, i * size + (40 if wide else 20))
            total += memsz
    return total


def _root_view():
    """bubblewrap arguments for a read-only view of what a program needs to start.

    Every mount a sandbox makes or ends takes a lock that all of the machine's
    mounts share, so that parallel sandboxes wait for each other's: the view
    makes few. /dev holds three devices and the usual links, not bubblewrap's
    whole --dev; the files the sandbox adds go into its root, which is then
    made read-only as a whole."""
    args = ["--ro-bind", "/usr", "/usr"]
    for top in ("bin", "sbin", "lib", "lib32", "lib64", "libx32"):
        path = "/" + top
        if os.path.islink(path):
            args += ["--symlink", os.readlink(path), path]
        elif os.path.isdir(path):
            args += ["--ro-bind", path, path]
    # /etc/alternatives: where Debian's commands of several makers lead (awk, java), a checker's script among
    # them; /etc/java-*: the JDK's own configuration, which it reads at every start.
    args += ["--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"]
    for etc in ["alternatives"] + sorted(n for n in _listing("/etc") if n.startswith("java-")):
        args += ["--ro-bind-try", "/etc/" + etc, "/etc/" + etc]
    args += ["--proc", "/proc",
             "--perms", "0755", "--dir", "/dev"]
    for device in ("null", "zero", "urandom"):
        args += ["--dev-bind", "/dev/" + device, "/dev/" + device]
    for name, target in (("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"), ("stdout", "/proc/self/fd/1"),
                         ("stderr", "/proc/self/fd/2")):
        args += ["--symlink", target, "/dev/" + name]
    return args


def _listing(folder):
    try:
        return os.listdir(folder)
    except OSError:
        return []


def _rounded_up(size):
    """The next power of two of at least 1 MiB, so that the working folders of
    most runs of a contest are of one size."""
    rounded = 1 << 20
    while rounded < size:
        rounded *= 2
    return rounded


class _Server:
    """A slot's long-lived sandbox: sandbox_init --serve as its pid 1, which
    runs one message after another and leaves nothing of a run behind. It
    saves each run bubblewrap's start, most of a sandbox's cost, and the
    mounts that sandboxes started at once wait for each other's on."""

    def __init__(self, sandbox, slot, room):
        self.room = room
        self.socket, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.errors = tempfile.TemporaryFile()
        init = os.open(sandbox.init_path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
        try:
            command = sandbox._bwrap_prefix() + [
                "--as-pid-1", "--perms", "0555", "--file", str(init), "/box/init",
                "--size", str(room), "--tmpfs", "/work",
                # bubblewrap's own root is a tmpfs that the run's user owns, of no size limit and
                # outside the memory counted: read-only, nothing is stored there.
                "--remount-ro", "/",
                "--chdir", "/work", "--", "/box/init", "--serve", str(theirs.fileno())]
            with sandbox._as_slot_user(slot):
                self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                stderr=self.errors, pass_fds=(init, theirs.fileno()),
                                                start_new_session=True)
        finally:
            os.close(init)
            theirs.close()

        self.is_ready = False

    def ready(self):
        """Whether the sandbox says it is clean and waits for a run."""
        if self.is_ready:
            return True
        if not select.select([self.socket], [], [], READY_SECONDS)[0]:
            return False
        try:
            self.is_ready = self.socket.recv(1) == b"r"
        except OSError:
            return False
        return self.is_ready

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # and its sandbox dies with it
        except ProcessLookupError:
            pass
        self.process.wait()
        self.socket.close()

    def why(self):
        """The last line the sandbox wrote on its standard error."""
        self.errors.seek(0)
        lines = self.errors.read().decode("latin-1").strip().splitlines()
        return lines[-1] if lines else ""


# This process's servers, by sandbox_init and slot.
_servers = {}


def _drop_server(key):
    _servers.pop(key).stop()


def stop_servers():
    """Ends every sandbox of this process, and the runs in them."""
    for key in list(_servers):
        _drop_server(key)


class Sandbox:
    """Runs programs confined (or, with confined=False, only limited and measured)."""

    def __init__(self, init_path, confined=True):
        self.init_path = init_path
        self.confined = confined
        self.as_root = os.geteuid() == 0
        if confined:
            self._probe()

    def _probe(self):
        if shutil.which("bwrap") is None:
            raise SandboxUnavailable(
                "bubblewrap (bwrap) is not installed: install it with 'apt-get install bubblewrap', "
                "or pass --no-sandbox to run contestants' code unconfined")
        with self._as_slot_user(0):
            result = subprocess.run(self._bwrap_prefix() + ["--", "/bin/true"], capture_output=True)
        if result.returncode != 0:
            reason = result.stderr.decode("latin-1").strip().splitlines()
            raise SandboxUnavailable(
                "bubblewrap cannot make its namespaces here (" + (reason[-1] if reason else "no reason given") +
                "): allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1, "
                "user.max_user_namespaces > 0), or pass --no-sandbox to run contestants' code unconfined")

    def _bwrap_prefix(self):
        return ["bwrap", "--unshare-all", "--unshare-user", "--die-with-parent",
                "--new-session", "--clearenv", "--setenv", "PATH", "/usr/bin:/bin",
                "--setenv", "HOME", "/work", "--setenv", "TMPDIR", "/work", "--setenv", "LC_ALL", "C"] + _root_view()

    def _uid(self, slot):
        return SLOT_UID_BASE + slot

    def own(self, fd, slot):
        """What fd is open on (a pipe), given to the slot's user, as root."""
        if self.as_root:
            os.fchown(fd, self._uid(slot), self._uid(slot))

    @contextlib.contextmanager
    def _as_slot_user(self, slot):
        """While Python starts a process: as root, the slot's user and group
        as the real and effective ones, root kept only as the saved one to come
        back to. The process then starts as that user, with no capability and
        no group of root's, through Python's cheap vfork (Popen's user= would
        copy the whole worker instead) and no setpriv between."""
        if not self.as_root:
            yield
            return
        uid = self._uid(slot)
        death_signal, parent = ctypes.c_int(0), os.getppid()
        _libc.prctl(PR_GET_PDEATHSIG, ctypes.byref(death_signal))
        os.setgroups([])
        os.setresgid(uid, uid, 0)
        os.setresuid(uid, uid, 0)
        try:
            yield
        finally:
            os.setresuid(0, 0, 0)
            os.setresgid(0, 0, 0)
            # A change of user clears the signal that a worker asked for at its parent's
            # death; the parent may have died meanwhile.
            if death_signal.value:
                _libc.prctl(PR_SET_PDEATHSIG, death_signal.value)
                if os.getppid() != parent:
                    os.kill(os.getpid(), death_signal.value)

    def run(self, *args, **named):
        """Runs one program (start's arguments): its Run."""
        return self.start(*args, **named)()

    def start(self, program, inputs, collect, limits, slot=0, args=(), stdin=None, stdout=None, stderr=None,
              streams=None, seat=0):
        """Starts one program, and gives back the call that waits for its end
        and gives its Run: programs that talk to each other are all started,
        then waited for.

        program: a host file, whose bytes the sandbox runs (from a sealed
        copy in memory, as "program"), or an absolute path inside it starting
        with "/usr/" (a compiler).
        inputs: {name: host path}, copied into the working folder.
        collect: {name: host path}, files of the working folder copied out.
        stdin: the name of one of the inputs, read as the standard input;
        otherwise /dev/null.
        stdout, stderr: names in the working folder for the program's streams
        (collect them to keep them); otherwise they go to /dev/null.
        streams: {n: descriptor}, each the program's descriptor n (0 to 19) in
        place of a file: a pipe to a program run beside it. They are this
        call's to close, as soon as the run has them.
        seat: which of the slot's sandboxes runs it, where programs run
        together (0: the contestant's).
        """
        streams = dict(streams or {})
        if not program.startswith("/usr/") and limits.memory > 0:
            static = static_size(program)
            if static > limits.memory * 1024 * 1024:
                # It cannot even start: its code and static data alone are past the limit.
                for fd in streams.values():
                    os.close(fd)
                return lambda: Run(MEMORY_LIMIT, f"its code and static data take {static / (1 << 20):.0f} MB")
        opened, folders = list(streams.values()), []

        def release():
            for fd in opened:
                try:
                    os.close(fd)
                except OSError:
                    pass
            for folder in folders:
                shutil.rmtree(folder, ignore_errors=True)

        try:
            def open_in(path):
                fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
                opened.append(fd)
                return fd

            report_read, report_write = os.pipe()
            opened += [report_read, report_write]
            collect_fds = {}
            for name, dest in collect.items():
                fd = os.open(dest, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o644)
                opened.append(fd)
                collect_fds[name] = fd

            init_args = [str(int((limits.time + limits.margin) * 1000)), str(int(limits.wall * 1000)),
                         ("r" if limits.resident_only else "") + str(limits.memory * 1024 * 1024),
                         ("R" if limits.read_only else "") + str(limits.output * 1024 * 1024),
                         str(limits.processes if self.confined else 0), str(limits.files),
                         "/dev/null" if stdin is None else stdin,
                         "/dev/null" if stdout is None else stdout,
                         "/dev/null" if stderr is None else stderr]
            system_program = program.startswith("/usr/")

            # The descriptors the run gets: in a sandbox they travel with the message,
            # named "@k" in its arguments; outside one they are inherited, by number.
            fds = []

            def passed(fd):
                fds.append(fd)
                return f"@{len(fds) - 1}" if self.confined else str(fd)

            message = [passed(report_write)] + init_args
            for name, fd in collect_fds.items():
                message += [name, passed(fd)]
            for name, path in inputs.items():
                message += ["<" + name, passed(open_in(path))]
            for n, fd in streams.items():
                message += [f"&{n}", passed(fd)]
            if system_program:
                message += ["--", program, *args]
            else:
                message += ["--exec-fd", passed(open_in(program)), "program", *args]
            if self.confined:
                # The working folder holds the inputs and twice the output limit.
                room = 2 * limits.output * 1024 * 1024 + _rounded_up(sum(os.path.getsize(p) for p in inputs.values()))
                wait = self._serve(message, fds, room, opened, report_read, report_write, limits, slot, seat,
                                   streams.values())
            else:
                # sandbox_init and the working folder reach the run as descriptors too: the run's
                # own user need not reach their paths.
                work = tempfile.mkdtemp(prefix="evalueaza-run-")
                folders.append(work)
                if self.as_root:  # the run's own user, not root, even unconfined
                    os.chown(work, self._uid(slot), self._uid(slot))
                folder = os.open(work, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
                opened.append(folder)
                command = [f"/proc/self/fd/{open_in(self.init_path)}", "--in", str(folder)] + message
                wait = self._execute(command, work, opened, report_read, report_write, limits, slot,
                                     streams.values())
        except BaseException:
            release()
            raise

        def finish():
            try:
                return wait()
            finally:
                release()
        return finish

    def _serve(self, message, fds, room, opened, report_read, report_write, limits, slot, seat, handed):
        """Hands one run to the server of the slot's seat, started anew when it
        has ended or when its working folder is of another size; the call that
        waits for the Run it reports."""
        payload = b"\0".join(arg.encode() for arg in message)
        key = (self.init_path, slot, seat)
        for attempt in (1, 2):
            server = _servers.get(key)
            if server is None or server.room != room:
                if server is not None:
                    server.stop()
                server = _servers[key] = _Server(self, slot, room)
            if server.ready():
                try:
                    server.is_ready = False
                    socket.send_fds(server.socket, [payload], fds)
                    break
                except OSError:
                    pass
            _drop_server(key)  # it could not be made clean, or did not start
            if attempt == 2:
                why = server.why()
                return lambda: Run(JUDGE_ERROR, "the sandbox did not start" + (f" ({why})" if why else ""))
        _close_now(opened, [report_write, *handed])
        deadline = time.monotonic() + limits.wall + GRACE_SECONDS

        def wait():
            report = b""
            while True:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([report_read], [], [], left)[0]:
                    _drop_server(key)  # its tracer did not end the run at its limit: a run can stop it
                    return _killed_late(limits)
                chunk = os.read(report_read, 4096)
                if not chunk:
                    break
                report += chunk
            if not report and not server.ready():
                why = server.why()
                _drop_server(key)
                return Run(JUDGE_ERROR, "the sandbox ended during the run" + (f" ({why})" if why else ""))
            # A sandbox still ready for the next run without a report of this one: the
            # run killed its tracer, and classify() says so.
            return classify(report.decode("ascii", "replace"), limits)
        return wait

    def _execute(self, command, cwd, opened, report_read, report_write, limits, slot, handed):
        """Starts sandbox_init itself, unconfined, for one run; the call that
        waits for the Run it reports."""
        passed = tuple(fd for fd in opened if fd != report_read)
        # Unconfined, the run still gets a clean environment of its own.
        env = {"PATH": "/usr/bin:/bin", "HOME": cwd, "TMPDIR": cwd, "LC_ALL": "C"}
        with self._as_slot_user(slot):
            process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, pass_fds=passed,
                                       start_new_session=True)
        _close_now(opened, [report_write, *handed])
        deadline = time.monotonic() + limits.wall + GRACE_SECONDS

        def wait():
            try:
                _, errors = process.communicate(timeout=max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()
                return _killed_late(limits)
            except BaseException:  # the grader is stopping: the run ends with it
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                raise
            report = b""
            while chunk := os.read(report_read, 4096):
                report += chunk
            if process.returncode == OWN_FAULT_STATUS and b"end=" not in report:
                why = (report or errors).decode("latin-1").strip().splitlines()
                return Run(JUDGE_ERROR, why[-1].removeprefix("fault ") if why else "sandbox_init failed")
            return classify(report.decode("ascii", "replace"), limits, errors.decode("latin-1"))
        return wait


def _close_now(opened, fds):
    """The descriptors that the run now holds, closed here: a pipe's other end
    sees its end when the run's does."""
    for fd in fds:
        os.close(fd)
        opened.remove(fd)


def _killed_late(limits):
    """A run that the grader killed, its own limits past by the grace: its
    measurements are lost with its tracer, and its wall time was at least this."""
    return Run(TIME_LIMIT, "killed by the grader", wall=limits.wall + GRACE_SECONDS)


def classify(report, limits, errors=""):
    """The Run that sandbox_init's report line describes."""
    for line in report.splitlines():
        if line.startswith("fault "):
            return Run(JUDGE_ERROR, "sandbox_init: " + line[len("fault "):])
    fields, collected = {}, {}
    for item in report.split():
        key, _, value = item.partition("=")
        if key == "collect":
            name, _, state = value.rpartition(":")
            collected[name] = state
        else:
            fields[key] = value
    if "end" not in fields:
        why = errors.strip().splitlines()
        # sandbox_init reports whatever the program does, unless the run killed it.
        return Run(CRASHED, "its tracer was killed, without a report" + (f" ({why[-1]})" if why else ""),
                   collected=collected)
    signaled = fields["end"] == "signaled"
    code = int(fields["code"])
    cpu = int(fields["cpu_ms"]) / 1000
    run = Run(OK, "", cpu, int(fields["wall_ms"]) / 1000, int(fields["memory_kb"]), collected,
              None if fields["end"] == "signaled" else int(fields["code"]),
              int(fields["ended_us"]) / 1e6 if "ended_us" in fields else None, fields.get("refused") == "1")
    killed = fields["killed"]
    ended_badly = signaled or code != 0
    if killed in ("cpu", "wall") or cpu > limits.time or (signaled and code == signal.SIGXCPU):
        run.verdict = TIME_LIMIT
        if killed == "wall":
            run.detail = f"wall clock past {limits.wall:g} s"
    elif killed == "memory" or (fields["refused"] == "1" and ended_badly):
        run.verdict = MEMORY_LIMIT
    elif (signaled and code == signal.SIGXFSZ) or "large" in collected.values():
        run.verdict = OUTPUT_LIMIT
    elif ended_badly:
        run.verdict = CRASHED
        run.detail = f"signal {code}" if signaled else f"exit status {code}"
    return run
