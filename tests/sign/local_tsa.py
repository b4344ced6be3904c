#!/usr/bin/python3
"""An RFC 3161 timestamp server on 127.0.0.1, for the signing tests: it answers
each request with `openssl ts -reply` as FOLDER/NAME.cnf says (its key, its
certificate, what its replies carry), NAME being the request's path (/tsa-full)
or tsa. Prints its port, then serves until stopped; with --https, over TLS
with FOLDER/https.pem and its key, as a server whose certificate the
system's CA certificates do not hold.

The paths below answer wrongly, each in one way:
  /no-token      granted, with no token
  /refuse-bare   a refusal that says why by its failure bits alone
  /html          an HTML page
  /plain         a line of text
  /random        bytes that are no timestamp reply
  /not-http      bytes that are no HTTP reply
  /other-data    a token for other data than the request's
  /expired       a token by FOLDER/tsa-expired.pem, expired before now
  /future        a token by FOLDER/tsa-future.pem, not yet valid
  /no-eku        a token by FOLDER/tsa-noeku.pem, without Time Stamping
  /no-certs      a token that carries no certificate
  /bad-signature a token whose signature is not of its contents
The last six sign with FOLDER/tsa.key, as a server would (openssl ts makes
none of them).

  local_tsa.py FOLDER [--https]
"""
import datetime
import hashlib
import http.server
import os
import ssl
import subprocess
import sys
import tempfile

from asn1crypto import cms, pem, tsp, x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

if sys.argv[1:] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

folder = sys.argv[1]


def load_certificate(name):
    with open(os.path.join(folder, name), "rb") as f:
        _, _, der = pem.unarmor(f.read())
    return x509.Certificate.load(der)


def token(request, certificate, other_data=False, with_certificates=True, bad_signature=False):
    """A granted reply whose token is signed with tsa.key as CERTIFICATE."""
    query = tsp.TimeStampReq.load(request)
    imprint = query["message_imprint"]
    if other_data:
        imprint = tsp.MessageImprint({
            "hash_algorithm": {"algorithm": "sha256"},
            "hashed_message": hashlib.sha256(b"other data").digest()})
    info = {
        "version": "v1", "policy": "1.2.3.4.1", "message_imprint": imprint,
        "serial_number": int.from_bytes(os.urandom(8), "big"),
        "gen_time": datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)}
    if query["nonce"].native is not None:
        info["nonce"] = query["nonce"].native
    content = tsp.TSTInfo(info).dump()
    cert = load_certificate(certificate)
    attributes = cms.CMSAttributes([
        {"type": "content_type", "values": ["tst_info"]},
        {"type": "message_digest", "values": [hashlib.sha256(content).digest()]},
        {"type": "signing_certificate_v2", "values": [{"certs": [{"cert_hash": hashlib.sha256(cert.dump()).digest()}]}]},
    ])
    with open(os.path.join(folder, "tsa.key"), "rb") as f:
        key = serialization.load_pem_private_key(f.read(), None)
    signature = key.sign(attributes.dump(), padding.PKCS1v15(), hashes.SHA256())
    if bad_signature:
        signature = signature[:-1] + bytes([signature[-1] ^ 1])
    signer = cms.SignerInfo({
        "version": "v1",
        "sid": cms.SignerIdentifier({"issuer_and_serial_number": {
            "issuer": cert.issuer, "serial_number": cert.serial_number}}),
        "digest_algorithm": {"algorithm": "sha256"},
        "signed_attrs": attributes,
        "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"},
        "signature": signature})
    signed = {
        "version": "v3", "digest_algorithms": [{"algorithm": "sha256"}],
        "encap_content_info": {"content_type": "tst_info", "content": tsp.TSTInfo.load(content)},
        "signer_infos": [signer]}
    if with_certificates:
        signed["certificates"] = [cert]
    return tsp.TimeStampResp({
        "status": {"status": "granted"},
        "time_stamp_token": {"content_type": "signed_data", "content": cms.SignedData(signed)}}).dump()


def wrong(name, request):
    """The reply of a server that answers wrongly: (content type, body), or None."""
    if name == "no-token":
        # TimeStampResp with its status alone (asn1crypto's requires a token).
        status = tsp.PKIStatusInfo({"status": "granted"}).dump()
        return "application/timestamp-reply", b"\x30" + bytes([len(status)]) + status
    if name == "refuse-bare":
        status = tsp.PKIStatusInfo({"status": "rejection", "fail_info": {"bad_request", "bad_data_format"}}).dump()
        return "application/timestamp-reply", b"\x30" + bytes([len(status)]) + status
    if name == "html":
        return "text/html", b"<html><body><h1>Welcome</h1></body></html>\n"
    if name == "plain":
        return "text/plain", b"timestamps are served at /tsa\n"
    if name == "random":
        return "application/timestamp-reply", bytes.fromhex("9f3c01d2") + os.urandom(60)
    signers = {"other-data": "tsa.pem", "expired": "tsa-expired.pem", "future": "tsa-future.pem",
               "no-eku": "tsa-noeku.pem", "no-certs": "tsa.pem", "bad-signature": "tsa.pem"}
    if name in signers:
        return "application/timestamp-reply", token(
            request, signers[name], other_data=name == "other-data", with_certificates=name != "no-certs",
            bad_signature=name == "bad-signature")
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        name = self.path.strip("/") or "tsa"
        if not name.replace("-", "").isalnum():
            self.send_error(404)
            return
        if name == "not-http":
            self.wfile.write(b"\x16\x03\x01 no status line\r\n\r\n")
            self.close_connection = True
            return
        answer = wrong(name, request)
        if answer is None:
            answer = "application/timestamp-reply", self.from_openssl(name, request)
            if answer[1] is None:
                self.send_error(500)
                return
        self.send_response(200)
        self.send_header("Content-Type", answer[0])
        self.send_header("Content-Length", str(len(answer[1])))
        self.end_headers()
        try:
            self.wfile.write(answer[1])
        except BrokenPipeError:
            pass  # a client that reads the headers alone and hangs up


    @staticmethod
    def from_openssl(name, request):
        with tempfile.TemporaryDirectory() as work:
            query, reply = os.path.join(work, "query"), os.path.join(work, "reply")
            with open(query, "wb") as f:
                f.write(request)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(folder, name + ".cnf"), "-queryfile", query,
                 "-out", reply], capture_output=True)
            if made.returncode != 0:
                return None
            with open(reply, "rb") as f:
                return f.read()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
if sys.argv[2:] == ["--https"]:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "https.pem"), os.path.join(folder, "https.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
