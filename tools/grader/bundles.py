"""A judge's program that is a folder, made one runnable file.

The grader runs every program from one file's bytes. A validator that is a
Python 3 package (its __init__.py and __main__.py), or a folder with its own
build and run scripts, becomes one: a zip archive behind a "#!" line, which
Python runs as it runs a folder with __main__.py. Both are made in the
sandbox, from the folder's files copied into the working folder, by the
commands here.

  a package   its files under validator/ of the archive, run as that
              package's __main__ (its relative imports, and its modules by
              their own names too);
  build, run  build run in the folder (with "cc", "c++" and "python3" on the
              PATH), then everything in the folder under bundle/; each run
              extracts them into .validator/ of its working folder and starts
              ./run there, with its first three arguments (input, answer,
              feedback folder) made absolute.
"""

# What becomes the archive's __main__.py.
_RUNS_PACKAGE = (
    "import runpy, sys\n"
    "sys.path.insert(0, sys.argv[0] + '/validator')\n"
    "runpy.run_module('validator', run_name='__main__', alter_sys=True)\n")
_RUNS_BUNDLE = (
    "import os, sys, zipfile\n"
    "here = os.getcwd()\n"
    "folder = os.path.join(here, '.validator')\n"
    "with zipfile.ZipFile(sys.argv[0]) as bundle:\n"
    "    for info in bundle.infolist():\n"
    "        if info.filename.startswith('bundle/') and not info.is_dir():\n"
    "            path = os.path.join(folder, info.filename[len('bundle/'):])\n"
    "            os.makedirs(os.path.dirname(path), exist_ok=True)\n"
    "            with open(path, 'wb') as f:\n"
    "                f.write(bundle.read(info))\n"
    "            os.chmod(path, (info.external_attr >> 16) & 0o777 or 0o644)\n"
    "os.chdir(folder)\n"
    "os.execv('./run', ['./run'] + [os.path.join(here, a) for a in sys.argv[1:4]] + sys.argv[4:])\n")

# The archive of the working folder's files (but the messages' and its own)
# under a prefix, with that __main__.py, behind its "#!" line; dated 1980, so
# that the same files make the same program. argv: the interpreter, the
# prefix, the __main__.py, the messages' file name; with "check", each .py
# must parse first.
_PACK = (
    "import io, os, sys, zipfile\n"
    "interpreter, prefix, main, messages = sys.argv[1:5]\n"
    "check = sys.argv[5:] == ['check']\n"
    "archive = io.BytesIO()\n"
    "with zipfile.ZipFile(archive, 'w') as z:\n"
    "    z.writestr(zipfile.ZipInfo('__main__.py', (1980, 1, 1, 0, 0, 0)), main)\n"
    "    for folder, folders, names in os.walk('.'):\n"
    "        folders.sort()\n"
    "        for name in sorted(names):\n"
    "            path = os.path.normpath(os.path.join(folder, name))\n"
    "            if path in ('program', messages):\n"
    "                continue\n"
    "            data = open(path, 'rb').read()\n"
    "            if check and path.endswith('.py'):\n"
    "                compile(data, path, 'exec')\n"
    "            info = zipfile.ZipInfo(prefix + path, (1980, 1, 1, 0, 0, 0))\n"
    "            info.external_attr = (os.stat(path).st_mode & 0o777) << 16\n"
    "            z.writestr(info, data, zipfile.ZIP_DEFLATED)\n"
    "with open('program', 'wb') as f:\n"
    "    f.write(('#!%s -B\\n' % interpreter).encode() + archive.getvalue())\n")

# Run by sh -c, $0 the packer: the build script, then the pack of all.
_BUILD = (
    "chmod +x build run 2>/dev/null; "
    "if [ -f build ]; then ./build >&2 || { echo \"the build script failed\" >&2; exit 1; }; fi; "
    "[ -f run ] || { echo \"no run file after the build\" >&2; exit 1; }; "
    "chmod +x run && exec /usr/bin/python3 -B -c \"$0\" /usr/bin/python3 bundle/ \"$1\" \"$2\"")


def is_bundle(names):
    """Whether a folder of these files builds and runs itself."""
    return "build" in names or "run" in names


def is_package(names):
    return "__init__.py" in names and "__main__.py" in names


def package_command(interpreter, messages):
    """(program, args) in the sandbox that make "program" of a Python package's files."""
    return interpreter, ["-B", "-c", _PACK, interpreter, "validator/", _RUNS_PACKAGE, messages, "check"]


def bundle_command(messages):
    """(program, args) in the sandbox that build a folder with its build and
    run scripts and make "program" of all it then holds."""
    return "/usr/bin/sh", ["-c", _BUILD, _PACK, _RUNS_BUNDLE, messages]
