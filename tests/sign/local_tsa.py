#!/usr/bin/env python3
"""An RFC 3161 timestamp server on 127.0.0.1, for the signing tests: it answers
each request with `openssl ts -reply` as FOLDER/NAME.cnf says (its key, its
certificate, what its replies carry), NAME being the request's path (/tsa-full)
or tsa. Prints its port, then serves until stopped; with --https, over TLS
with FOLDER/https.pem and its key, as a server whose certificate the
system's CA certificates do not hold.

  local_tsa.py FOLDER [--https]
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile

if sys.argv[1:] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        name = self.path.strip("/") or "tsa"
        if not name.replace("-", "").isalnum():
            self.send_error(404)
            return
        with tempfile.TemporaryDirectory() as work:
            query, reply = os.path.join(work, "query"), os.path.join(work, "reply")
            with open(query, "wb") as f:
                f.write(request)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(folder, name + ".cnf"), "-queryfile", query,
                 "-out", reply], capture_output=True)
            if made.returncode != 0:
                self.send_error(500)
                return
            with open(reply, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
if sys.argv[2:] == ["--https"]:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "https.pem"), os.path.join(folder, "https.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
