#!/usr/bin/env python3
"""Puts the signed files into the release folder, for tools/sign-release.sh,
and puts back what an interrupted run left.

  install.py put WORK DIR    WORK/signed, WORK/check and WORK/SHA256SUMS
                             replace DIR's, by renames inside DIR
  install.py recover DIR     puts back any replacement that a run stopped
                             half-way (a signal, a kill, a power cut) left

The new files are copied into DIR/.signing.XXXXXX first, which then holds
"ready"; each of DIR's files then moves into it as old-NAME and the new one
takes its place. What the folder holds says, after any kill, how far the
replacement went, so that it can be undone: DIR is always either as it was
or wholly replaced. INT, TERM and HUP wait until the replacement is whole.
Exit 0: done (recover: also when there was nothing to put back); 1: refused,
with one line on stderr, DIR as it was.
"""
import errno
import os
import shutil
import signal
import sys
import tempfile

NAMES = ("signed", "SHA256SUMS", "check")
STAGE = ".signing."
HELD = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


class Refused(Exception):
    pass


def why(error):
    if error.errno == errno.ENOSPC:
        return "the disk is full"
    if error.errno == errno.EDQUOT:
        return "the disk quota is used up"
    return error.strerror or str(error)


def undo(dist, stage):
    """Back as it was before STAGE's replacement began; safe to run again
    after being stopped itself."""
    for name in reversed(NAMES):
        new, old, there = (os.path.join(stage, name), os.path.join(stage, "old-" + name),
                           os.path.join(dist, name))
        if not os.path.lexists(new) and os.path.lexists(there):
            os.rename(there, new)
        if os.path.lexists(old) and not os.path.lexists(there):
            os.rename(old, there)


def stages(dist):
    try:
        found = [os.path.join(dist, n) for n in os.listdir(dist) if n.startswith(STAGE)]
    except FileNotFoundError:
        return []
    return sorted((p for p in found if os.path.isdir(p) and not os.path.islink(p)), key=os.path.getmtime)


def recover(dist):
    for stage in stages(dist):
        done = os.path.exists(os.path.join(stage, "done"))
        ready = os.path.exists(os.path.join(stage, "ready"))
        if done:
            # A finished run whose earlier files could not be removed: they
            # are no part of the release any more.
            shutil.rmtree(stage, ignore_errors=True)
            if os.path.lexists(stage):
                print(f"sign-release: the earlier signed files are left in {stage}, which cannot be removed; "
                      "remove it", file=sys.stderr)
            continue
        try:
            if ready:
                undo(dist, stage)
            shutil.rmtree(stage)
        except OSError as error:
            raise Refused(f"{stage} holds what an interrupted signing run left, and it cannot be put back "
                          f"({why(error)}: {error.filename}); give the folder back to {user()} or free the disk, "
                          "and sign again")
        if ready:
            print(f"sign-release: an interrupted signing run had begun to replace the signed files in {dist}: "
                  "put back as they were before it", file=sys.stderr)
        else:
            print(f"sign-release: removed {stage}, left by an interrupted signing run before it changed "
                  f"anything in {dist}", file=sys.stderr)


def user():
    try:
        import pwd
        return pwd.getpwuid(os.getuid()).pw_name
    except (ImportError, KeyError):
        return str(os.getuid())


def copy_tree(source, target):
    # Not shutil.copytree: it gathers its errors into one without an errno,
    # and a full disk must be named as such.
    os.mkdir(target)
    for entry in os.scandir(source):
        if entry.is_dir(follow_symlinks=False):
            copy_tree(entry.path, os.path.join(target, entry.name))
        else:
            shutil.copy2(entry.path, os.path.join(target, entry.name), follow_symlinks=False)
    shutil.copystat(source, target)


def copy(work, stage):
    for name in NAMES:
        source, target = os.path.join(work, name), os.path.join(stage, name)
        if os.path.isdir(source):
            copy_tree(source, target)
        else:
            shutil.copy2(source, target)
    with open(os.path.join(stage, "ready"), "wb") as f:
        f.flush()
        os.fsync(f.fileno())


def put(work, dist):
    try:
        stage = tempfile.mkdtemp(prefix=STAGE, dir=dist)
    except OSError as error:
        raise Refused(f"cannot write into {dist} ({why(error)}); nothing in it changed")
    try:
        copy(work, stage)
    except OSError as error:
        shutil.rmtree(stage, ignore_errors=True)
        raise Refused(f"cannot write into {dist} ({why(error)}); nothing in it changed")
    for name in NAMES:
        there = os.path.join(dist, name)
        try:
            if os.path.lexists(there):
                os.rename(there, os.path.join(stage, "old-" + name))
            os.rename(os.path.join(stage, name), there)
        except OSError:
            try:
                undo(dist, stage)
                shutil.rmtree(stage, ignore_errors=True)
            except OSError as error:
                raise Refused(f"cannot replace {there}, nor put back what was replaced before it ({why(error)}); "
                              f"the earlier files are in {stage}: sign again to put them back")
            raise Refused(f"cannot replace {there}; nothing in {dist} changed")
    # Whole: what the stage holds now is the earlier release, to be thrown away.
    open(os.path.join(stage, "done"), "wb").close()
    try:
        shutil.rmtree(stage)
    except OSError:
        print(f"sign-release: the earlier signed files are left in {stage}, which cannot be removed; remove it",
              file=sys.stderr)


def main(arguments):
    if arguments[:1] in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    if len(arguments) == 3 and arguments[0] == "put":
        action = lambda: put(arguments[1], arguments[2])
    elif len(arguments) == 2 and arguments[0] == "recover":
        action = lambda: recover(arguments[1])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # A signal now would stop the renames half-way: it waits until they are
    # done (or undone), and then takes its usual course.
    signal.pthread_sigmask(signal.SIG_BLOCK, HELD)
    try:
        action()
    except Refused as refusal:
        print(f"sign-release: {refusal}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
