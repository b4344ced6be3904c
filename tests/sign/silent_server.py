#!/usr/bin/env python3
"""A server on 127.0.0.1 that accepts every connection and never answers, as
a timestamp server that hangs does. Prints its port, then holds the
connections until stopped.

  silent_server.py
"""
import socket
import sys

if sys.argv[1:] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
print(server.getsockname()[1], flush=True)
held = []
while True:
    held.append(server.accept()[0])
