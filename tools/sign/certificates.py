#!/usr/bin/env python3
"""Certificate work for tools/sign-release.sh that needs a parser, through
python3-cryptography (Debian 12's 38 and later).

  certificates.py pkcs12 FILE SECRET SIGNER CARRIED
      The certificate of FILE's key, paired by the key itself, to SIGNER; every
      other certificate of FILE to CARRIED. SECRET holds the password and a
      line end. Exit 3: no key; 4: no certificate of the key.
  certificates.py split FILE DIR NAME
      Each certificate of FILE (PEM, trusted or not) to DIR/NAME-N.pem, as a
      plain PEM certificate. Exit 6: one cannot be read.
  certificates.py leaf FILE SIGNER CARRIED
      The one certificate of FILE that is no authority's to SIGNER, the others
      to CARRIED, whatever their order. Exit 4: not exactly one.
  certificates.py usage PURPOSE FILE
      Fails, printing the certificate's subject and its usages, for the first
      certificate of FILE whose extended key usage allows neither PURPOSE
      (codesigning or timestamping) nor any usage.
  certificates.py password FILE OUT
      The first line of FILE (a pipe too) as UTF-8, without its line end or
      byte order mark, read as UTF-16 when it starts with that one's, to OUT
      with a line end. Exit 5: not text.
"""
import base64
import os
import re
import sys

from cryptography import x509
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat, pkcs12
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

PEM = re.compile(rb"-----BEGIN (?:TRUSTED )?CERTIFICATE-----.*?-----END (?:TRUSTED )?CERTIFICATE-----", re.S)
PURPOSES = {"codesigning": ExtendedKeyUsageOID.CODE_SIGNING, "timestamping": ExtendedKeyUsageOID.TIME_STAMPING}
USAGES = {ExtendedKeyUsageOID.SERVER_AUTH: "TLS Web Server Authentication",
          ExtendedKeyUsageOID.CLIENT_AUTH: "TLS Web Client Authentication",
          ExtendedKeyUsageOID.EMAIL_PROTECTION: "E-mail Protection", ExtendedKeyUsageOID.OCSP_SIGNING: "OCSP Signing",
          ExtendedKeyUsageOID.CODE_SIGNING: "Code Signing", ExtendedKeyUsageOID.TIME_STAMPING: "Time Stamping"}
# Short names as openssl prints them, so that messages read alike.
SHORT = {NameOID.COMMON_NAME: "CN", NameOID.ORGANIZATION_NAME: "O", NameOID.ORGANIZATIONAL_UNIT_NAME: "OU",
         NameOID.COUNTRY_NAME: "C", NameOID.STATE_OR_PROVINCE_NAME: "ST", NameOID.LOCALITY_NAME: "L"}


def read_certificates(path):
    with open(path, "rb") as f:
        text = f.read()
    found = []
    for block in PEM.findall(text):
        der = base64.b64decode(b"".join(block.splitlines()[1:-1]))
        # A trusted certificate's DER carries trust settings after the
        # certificate: the certificate is its first element.
        if der[:1] == b"\x30" and der[1] & 0x80:
            size = der[1] & 0x7F
            der = der[:2 + size + int.from_bytes(der[2:2 + size], "big")]
        elif der[:1] == b"\x30":
            der = der[:2 + der[1]]
        try:
            found.append(x509.load_der_x509_certificate(der))
        except ValueError:
            sys.exit(6)
    return found


def write(path, certificates):
    with open(path, "wb") as f:
        for certificate in certificates:
            f.write(certificate.public_bytes(Encoding.PEM))


def name(certificate):
    parts = []
    for attribute in certificate.subject:
        label = SHORT.get(attribute.oid, attribute.oid.dotted_string)
        parts.append(f"{label} = {attribute.value}")
    return ", ".join(parts)


def public(key):
    return key.public_bytes(Encoding.DER, PublicFormat.SubjectPublicKeyInfo)


def is_authority(certificate):
    try:
        return certificate.extensions.get_extension_for_class(x509.BasicConstraints).value.ca
    except x509.ExtensionNotFound:
        return False


def from_pkcs12(path, secret, signer, carried):
    with open(path, "rb") as f:
        data = f.read()
    with open(secret, "rb") as f:
        password = f.read()[:-1]
    key, certificate, others = None, None, []
    for attempt in (password, None) if not password else (password,):
        try:
            key, certificate, others = pkcs12.load_key_and_certificates(data, attempt)
            break
        except ValueError:
            continue
    else:
        raise SystemExit(f"{path} cannot be read as a PKCS#12 file")
    if key is None:
        sys.exit(3)
    everything = ([certificate] if certificate else []) + list(others)
    ours = [c for c in everything if public(c.public_key()) == public(key.public_key())]
    if not ours:
        sys.exit(4)
    write(signer, ours[:1])
    write(carried, [c for c in everything if c is not ours[0]])


def split(path, folder, prefix):
    for number, certificate in enumerate(read_certificates(path), 1):
        write(os.path.join(folder, f"{prefix}-{number}.pem"), [certificate])


def leaf(path, signer, carried):
    everything = read_certificates(path)
    leaves = [c for c in everything if not is_authority(c)]
    if len(leaves) != 1:
        print("; ".join(f'"{name(c)}"' for c in leaves))
        sys.exit(4)
    write(signer, leaves)
    write(carried, [c for c in everything if c is not leaves[0]])


def usage(purpose, path):
    wanted = PURPOSES[purpose]
    for certificate in read_certificates(path):
        try:
            usages = certificate.extensions.get_extension_for_class(x509.ExtendedKeyUsage).value
        except x509.ExtensionNotFound:
            continue
        if wanted in usages or ExtendedKeyUsageOID.ANY_EXTENDED_KEY_USAGE in usages:
            continue
        listed = ", ".join(USAGES.get(u, u.dotted_string) for u in usages)
        print(f"{name(certificate)}\t{listed}")
        sys.exit(1)


def password(path, out):
    with open(path, "rb") as f:
        data = f.read()
    try:
        if data.startswith((b"\xff\xfe", b"\xfe\xff")):
            text = data.decode("utf-16")
        else:
            text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        sys.exit(5)
    line = text.split("\n", 1)[0]
    if line.endswith("\r"):
        line = line[:-1]
    with open(out, "wb") as f:
        f.write(line.encode() + b"\n")


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "pkcs12":
        from_pkcs12(*arguments)
    elif command == "split":
        split(*arguments)
    elif command == "leaf":
        leaf(*arguments)
    elif command == "usage":
        usage(*arguments)
    elif command == "password":
        password(*arguments)
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main()
