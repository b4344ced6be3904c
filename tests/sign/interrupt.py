#!/usr/bin/env python3
"""Runs tools/sign/install.py with ARGUMENTS, sending this very process the
signal SIGNAL (a name: KILL, TERM...) just before its AT-th rename, as a
Ctrl-C, a kill or a power cut at that step would. Exits as install.py does,
or as the signal ends it.

  interrupt.py INSTALL_PY SIGNAL AT ARGUMENTS...
"""
import importlib.util
import os
import signal
import sys

if sys.argv[1:] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

path, name, at = sys.argv[1], sys.argv[2], int(sys.argv[3])
found = importlib.util.spec_from_file_location("install", path)
install = importlib.util.module_from_spec(found)
found.loader.exec_module(install)
rename, count = os.rename, 0


def counted(*arguments, **keywords):
    global count
    count += 1
    if count == at:
        os.kill(os.getpid(), getattr(signal, "SIG" + name))
    return rename(*arguments, **keywords)


install.os.rename = counted
sys.exit(install.main(sys.argv[4:]))
