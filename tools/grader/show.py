"""evalueaza show: one contestant's test as the last complete grading left it."""

from .report import number
from .verdicts import COMPILE_ERROR, HANDED_IN, JUDGE_ERROR, NOT_HANDED_IN, OK, TWO_FILES


def visible(data):
    """The bytes with every control character but the line ends and tabs
    written as ^X (escape as ^[), so that an answer cannot drive a terminal."""
    out = bytearray()
    for byte in data:
        if byte < 32 and byte not in (9, 10, 13) or byte == 127:
            out += b"^" + bytes([byte ^ 64])
        else:
            out.append(byte)
    return bytes(out)


def compiler_messages_of(store, compile_key):
    row = store.compile(compile_key) if compile_key else None
    return store.blob(row[2]) if row is not None and row[2] else None


def shown(store, name, problem, test, row):
    """What `evalueaza show` prints of one stored cell: bytes, the files as they are."""
    compile_key, run_key, check_key, input_sha, reference_sha, input_name, output_name, entry = row
    out = [f"{name}, {problem}, test {test}" + (f" ({entry})" if entry else "")]
    answer = None
    if not entry:
        out.append(f"verdict: {NOT_HANDED_IN}")
    elif not compile_key and not run_key:
        out.append(f"verdict: {TWO_FILES}: neither is graded")
    elif compile_key and (store.compile(compile_key) or (JUDGE_ERROR,))[0] != OK:
        compiled = store.compile(compile_key)
        out.append(f"verdict: {COMPILE_ERROR if compiled and compiled[0] != JUDGE_ERROR else 'not graded'}")
        messages = compiler_messages_of(store, compile_key)
        if messages:
            out.append("== the compiler's messages")
            out.append(messages.decode("utf-8", "replace").rstrip("\n"))
    else:
        run = store.run(run_key)
        if run is None or run[0] == JUDGE_ERROR:
            out.append("verdict: not graded" + (f" ({run[1]})" if run else ""))
        else:
            verdict, detail, cpu, wall, memory_kb, answer_sha, state, tries, other = run[:9]
            checked = store.check(check_key, answer_sha, state) if verdict == OK else None
            if verdict != OK:
                out.append(f"verdict: {verdict}" + (f": {detail}" if detail else ""))
            elif checked is None or checked[0] is None:
                out.append("verdict: not graded" + (f" ({checked[1]})" if checked else ""))
            else:
                out.append(f"verdict: {checked[1]}, " + (f"{number(checked[0])} points" if checked[0] is not None else
                                                         "accepted" if checked[2] else "rejected"))
            note = f"run: {verdict}, {cpu:.3f} s CPU, {wall:.3f} s wall, {memory_kb / 1024:.1f} MB"
            if detail == HANDED_IN:
                note, output_name = "run: none, the answer was handed in", "handed in"
            if tries == 2:
                note += f"; run twice near the time limit, the faster counted (the other {other:.3f} s)"
            out.append(note)
            answer = (output_name, state, store.blob(answer_sha) if answer_sha else None)
    text = "\n".join(out).encode() + b"\n"
    for title, data in ((f"the input ({input_name})", store.blob(input_sha)),
                        (f"the reference ({test}.OK)", store.blob(reference_sha))):
        if title.startswith("the reference") and answer is not None:
            name_, state, bytes_ = answer
            text += f"== the answer ({name_ or 'its standard output'}, {state}".encode() + (
                f", {len(bytes_)} bytes)\n".encode() + bytes_ if bytes_ is not None else b")\n")
            if bytes_ and not bytes_.endswith(b"\n"):
                text += b"\n"
        text += f"== {title}\n".encode() + (data if data is not None else b"(not kept)\n")
        if data and not data.endswith(b"\n"):
            text += b"\n"
    return text
