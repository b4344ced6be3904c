#!/bin/sh
# Signs the release in dist/ (tools/sign-release.sh --help says how). The
# work is tools/sign/sign_release.py's, on Debian's Python, which holds
# python3-cryptography and python3-asn1crypto: a Python of the user's own
# first on PATH (pyenv, a virtualenv) may lack them or hold other versions
# than the ones this is tested on.
exec /usr/bin/python3 "$(dirname "$0")/sign/sign_release.py" "$@"
