#!/usr/bin/env python3
"""Checks that every script under scripts/ answers -h and --help with its
usage and status 0, wherever they stand before "--" (after another option
and its value too), an unknown option with its usage and status 2, and a
--help after "--" (the game's arguments, where a script passes any on)
never with its own usage; and that none of them does anything else.

python3 script_help.py SOURCE_DIR

Each script runs in a copy of the checkout without build/, .deps/ or .git,
made read-only (a read-only bind mount when this runs as root, whom file
modes do not stop, where the machine gives a mount namespace), with a PATH of a scratch folder that holds only the
basics of a shell (no apt-get, dpkg, sudo, cmake, node, emcc or git) and an
empty HOME and TMPDIR. A script that installs, builds or downloads before it
reads its arguments fails there. Whatever a script writes, into the copy,
HOME or TMPDIR, fails the check, with the names written.
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile

# What the scripts' header needs, and little more: enough for a script to
# start, not to install or build anything.
BASICS = ["bash", "sh", "env", "cat", "dirname", "basename", "awk", "sed", "grep", "tr",
          "head", "tail", "cut", "sort", "ls", "mkdir", "rm", "mktemp", "readlink", "realpath"]
# Not part of the checkout: made by builds, scripts or git.
LEFT_OUT = {".git", "build", ".deps", "dist", "compile_commands.json", "node_modules"}
# Each script's answer within this; a script that waits on something is a failure.
LIMIT_SECONDS = 60
# The sections every usage has, each at the start of a line.
SECTIONS = ["Arguments:", "Installs:", "Writes:", "Takes:"]
# Each case: the arguments, the status wanted (None: any but 0) and where the
# usage must go (None: not on standard output). Help is answered before
# anything else is read, so that a script asked for it among other arguments
# builds or installs nothing first; what follows "--" is never the script's.
CASES = [
    (["-h"], 0, "stdout"),
    (["--help"], 0, "stdout"),
    (["--seed", "4", "--help"], 0, "stdout"),
    (["--no-such-option", "-h"], 0, "stdout"),
    (["--no-such-option"], 2, "stderr"),
    (["--", "--help"], None, None),
]


def snapshot(folder):
    """Every file and folder under FOLDER, with its type, mode and content."""
    found = {}
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            info = os.lstat(path)
            digest = ""
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as file:
                    digest = hashlib.sha256(file.read()).hexdigest()
            elif stat.S_ISLNK(info.st_mode):
                digest = os.readlink(path)
            found[os.path.relpath(path, folder)] = (stat.S_IFMT(info.st_mode), info.st_mode & 0o7777, digest)
    return found


def changes(before, after):
    names = set(before) | set(after)
    return sorted(name for name in names if before.get(name) != after.get(name))


def read_only_runner(checkout):
    """The command prefix that runs a script where the copy cannot be written."""
    if os.geteuid() != 0:
        return []
    unshare, mount = shutil.which("unshare"), shutil.which("mount")
    if not unshare or not mount:
        sys.exit("script_help.py: running as root needs unshare and mount for a read-only copy")
    inner = f'{mount} --bind "$1" "$1" && {mount} -o remount,bind,ro "$1" "$1" && shift && exec "$@"'
    runner = [unshare, "--mount", "--propagation", "private", "/bin/sh", "-c", inner, "sh", checkout]
    # Some roots give no mount namespace (a chroot, whose / is no mount point,
    # or a container without the right): there the folders' comparison after
    # each script is what finds a write.
    made = subprocess.run(runner + ["true"], capture_output=True, text=True)
    if made.returncode != 0:
        print(f"script_help.py: no read-only copy here ({made.stderr.strip()}); writes are found by comparing "
              "the folders after each script", file=sys.stderr)
        return []
    probe = subprocess.run(runner + ["/bin/sh", "-c", f": >'{checkout}/probe'"], capture_output=True)
    if probe.returncode == 0 or os.path.exists(os.path.join(checkout, "probe")):
        sys.exit("script_help.py: could not make the copy read-only (a read-only bind mount in a mount namespace)")
    return runner


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: script_help.py SOURCE_DIR")
    source = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="vask-script-help.")
    try:
        return check_all(source, scratch)
    finally:
        for top, dirs, _ in os.walk(scratch):
            for name in dirs:
                os.chmod(os.path.join(top, name), 0o755)
        os.chmod(scratch, 0o755)
        shutil.rmtree(scratch)


def check_all(source, scratch):
    checkout = os.path.join(scratch, "checkout")
    shutil.copytree(source, checkout, symlinks=True, ignore=lambda _, names: LEFT_OUT & set(names))
    bin_dir, home, tmp = (os.path.join(scratch, name) for name in ("bin", "home", "tmp"))
    for folder in (bin_dir, home, tmp):
        os.mkdir(folder)
    for tool in BASICS:
        path = shutil.which(tool)
        if not path:
            sys.exit(f"script_help.py: this machine has no {tool}")
        os.symlink(path, os.path.join(bin_dir, tool))
    subprocess.run(["chmod", "-R", "a-w", checkout], check=True)
    runner = read_only_runner(checkout)
    environment = {"PATH": bin_dir, "HOME": home, "TMPDIR": tmp, "LANG": "C.UTF-8"}

    scripts_dir = os.path.join(checkout, "scripts")
    scripts = sorted(name for name in os.listdir(scripts_dir)
                     if os.path.isfile(os.path.join(scripts_dir, name)) and os.access(os.path.join(scripts_dir, name), os.X_OK))
    if not scripts:
        sys.exit(f"script_help.py: no executable script in {scripts_dir}")

    failures = []
    watched = {"the checkout": checkout, "HOME": home, "TMPDIR": tmp}
    before = {label: snapshot(folder) for label, folder in watched.items()}
    for name in scripts:
        usage_line = f"usage: scripts/{name}"
        for arguments, status, channel in CASES:
            what = f"scripts/{name} {' '.join(arguments)}"
            try:
                run = subprocess.run(runner + [os.path.join(scripts_dir, name)] + arguments, env=environment,
                                     cwd=home, capture_output=True, text=True, timeout=LIMIT_SECONDS)
            except subprocess.TimeoutExpired:
                failures.append(f"{what}: gave no answer within {LIMIT_SECONDS} s")
                continue
            problems = []
            if status is None and run.returncode == 0:
                problems.append("exit status 0, as if the script had been asked for its help")
            elif status is not None and run.returncode != status:
                problems.append(f"exit status {run.returncode}, not {status}")
            usage = run.stdout if channel in ("stdout", None) else run.stderr
            lines = usage.splitlines()
            usage_lines = [line for line in lines if line == usage_line or line.startswith(usage_line + " ")]
            if channel is None:
                if usage_lines:
                    problems.append("it answered with its usage on standard output: an argument after \"--\" is never the script's own")
            elif not usage_lines:
                problems.append(f"no line \"{usage_line} ...\" on its {channel}")
            else:
                if channel == "stdout" and lines[0] != usage_lines[0]:
                    problems.append("its usage does not start with the usage line")
                for section in SECTIONS:
                    if not any(line.startswith(section) for line in lines):
                        problems.append(f"its usage has no \"{section}\" line")
            if channel == "stdout" and run.stderr:
                problems.append(f"it wrote to standard error: {run.stderr.strip()[:300]}")
            if channel == "stderr" and run.stdout:
                problems.append(f"it wrote to standard output: {run.stdout.strip()[:300]}")
            for label, folder in watched.items():
                after = snapshot(folder)
                written = changes(before[label], after)
                if written:
                    problems.append(f"it wrote into {label}: {', '.join(written[:10])}")
                    before[label] = after
            if problems:
                failures.append(f"{what}: " + "; ".join(problems))

    for failure in failures:
        print(failure)
    print(f"{len(scripts)} scripts asked for help and given an unknown option: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
