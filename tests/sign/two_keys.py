#!/usr/bin/env python3
"""Joins the safes of PKCS#12 files made with one password into one file, in
the order given, as a team's export of a renewed certificate with its old one
can be: two keys, and a key before or after another's certificate; openssl
pkcs12 writes one key a file. Its files hold two safes, the certificates (0)
and the key (1). The MAC is made anew (SHA-256, as openssl's own).

  two_keys.py OUT PASSWORD_FILE P12:SAFE...
"""
import hashlib
import hmac
import os
import sys


def element(data, at):
    """The tag's end, the content's start and end of the DER element at AT."""
    length, start = data[at + 1], at + 2
    if length & 0x80:
        size = length & 0x7F
        length, start = int.from_bytes(data[start:start + size], "big"), start + size
    return start, start + length


def children(data):
    at, found = 0, []
    while at < len(data):
        start, end = element(data, at)
        found.append((data[at:end], data[start:end]))
        at = end
    return found


def der(tag, content):
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    octets = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(octets)]) + octets + content


def kdf(password, salt, iterations, size):
    # RFC 7292, appendix B, for the MAC's key (ID 3), with SHA-256.
    v, d = 64, bytes([3]) * 64
    password = (password.decode() + "\0").encode("utf-16-be") if password is not None else b""
    stretch = lambda b: (b * ((v * ((len(b) + v - 1) // v)) // len(b) + 1))[:v * ((len(b) + v - 1) // v)] if b else b""
    i = bytearray(stretch(salt) + stretch(password))
    out = b""
    while len(out) < size:
        a = hashlib.sha256(d + bytes(i)).digest()
        for _ in range(iterations - 1):
            a = hashlib.sha256(a).digest()
        out += a
        b = int.from_bytes((a * 2)[:v], "big") + 1
        for at in range(0, len(i), v):
            block = (int.from_bytes(i[at:at + v], "big") + b) % (1 << (8 * v))
            i[at:at + v] = block.to_bytes(v, "big")
    return out[:size]


def main():
    out, password_file, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(password_file, "rb") as f:
        password = f.read().split(b"\n")[0]
    safes = b""
    for given in inputs:
        path, index = given.rsplit(":", 1)
        with open(path, "rb") as f:
            pfx = children(children(f.read())[0][1])
        content_info = children(pfx[1][1])            # OID data, [0]
        octets = children(content_info[1][1])[0][1]   # the OCTET STRING's content
        safes += children(children(octets)[0][1])[int(index)][0]
    authenticated = der(0x30, safes)
    salt, iterations = os.urandom(8), 2048
    mac = hmac.new(kdf(password, salt, iterations, 32), authenticated, hashlib.sha256).digest()
    sha256 = der(0x30, der(0x06, bytes.fromhex("608648016503040201")) + der(0x05, b""))
    mac_data = der(0x30, der(0x30, sha256 + der(0x04, mac)) + der(0x04, salt) + der(0x02, iterations.to_bytes(2, "big")))
    data = der(0x30, der(0x06, bytes.fromhex("2a864886f70d010701")) + der(0xA0, der(0x04, authenticated)))
    with open(out, "wb") as f:
        f.write(der(0x30, der(0x02, b"\x03") + data + mac_data))


if __name__ == "__main__":
    if sys.argv[1:] == ["--help"]:
        print(__doc__.strip())
        sys.exit(0)
    main()
