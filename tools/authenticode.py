#!/usr/bin/env python3
"""The Authenticode digest of a Windows executable, as Windows computes it.

Prints the SHA-256 over the whole file but the header's checksum field, the
security directory's entry and the signature block at the end: the digest
that a signature covers. An unsigned file and the same file signed have the
same digest exactly when signing added nothing but the signature.

  authenticode.py FILE...           prints "DIGEST  FILE" for each
  authenticode.py --signed FILE...  ... and fails for a file without a
                                    signature block
"""
import hashlib
import struct
import sys


class NotAnImage(Exception):
    pass


def digest(data, signed=False):
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise NotAnImage("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 + 2 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        raise NotAnImage("no PE header")
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic == 0x10B:
        directories = optional + 96
    elif magic == 0x20B:
        directories = optional + 112
    else:
        raise NotAnImage(f"unknown optional header magic 0x{magic:x}")
    checksum = optional + 64
    security = directories + 4 * 8
    if security + 8 > len(data):
        raise NotAnImage("no room for the security directory")
    offset, size = struct.unpack_from("<II", data, security)
    end = len(data)
    if signed and not size:
        raise NotAnImage("no signature block")
    if size:
        # The signature block must be the file's last bytes; anything after it
        # would be bytes that no signature covers.
        if offset + size != len(data) or offset < security + 8:
            raise NotAnImage("the signature block is not at the end of the file")
        end = offset
    sha = hashlib.sha256()
    sha.update(data[:checksum])
    sha.update(data[checksum + 4:security])
    sha.update(data[security + 8:end])
    return sha.hexdigest()


def main():
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    signed = sys.argv[1:2] == ["--signed"]
    paths = sys.argv[2:] if signed else sys.argv[1:]
    if not paths:
        sys.exit(__doc__.strip())
    status = 0
    for path in paths:
        try:
            with open(path, "rb") as f:
                print(f"{digest(f.read(), signed)}  {path}")
        except (OSError, NotAnImage) as error:
            print(f"authenticode: {path}: {error}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
