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
  certificates.py signer CERT
      Fails, printing why, unless Windows would take an Authenticode
      signature of CERT's key: an RSA or ECDSA key, no authority's, key usage
      (when limited) with Digital Signature, Code Signing among its extended
      key usages, valid now.
  certificates.py weak FILE
      Fails, printing the certificate's subject and serial, and the hash, for
      the first certificate of FILE (a path, its root last) signed with MD5 or
      SHA-1; the last one's own signature does not count.
  certificates.py password FILE OUT
      The first line of FILE (a pipe too) as UTF-8, without its line end or
      byte order mark, read as UTF-16 when it starts with that one's, to OUT
      with a line end. Exit 5: not text.
"""
import base64
import datetime
import os
import re
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat, pkcs12
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

PEM = re.compile(rb"-----BEGIN (?:TRUSTED )?CERTIFICATE-----.*?-----END (?:TRUSTED )?CERTIFICATE-----", re.S)
PURPOSES = {"codesigning": ExtendedKeyUsageOID.CODE_SIGNING, "timestamping": ExtendedKeyUsageOID.TIME_STAMPING}
USAGES = {ExtendedKeyUsageOID.SERVER_AUTH: "TLS Web Server Authentication",
          ExtendedKeyUsageOID.CLIENT_AUTH: "TLS Web Client Authentication",
          ExtendedKeyUsageOID.EMAIL_PROTECTION: "E-mail Protection", ExtendedKeyUsageOID.OCSP_SIGNING: "OCSP Signing",
          ExtendedKeyUsageOID.CODE_SIGNING: "Code Signing", ExtendedKeyUsageOID.TIME_STAMPING: "Time Stamping",
          x509.ObjectIdentifier("1.3.6.1.4.1.311.2.1.21"): "Microsoft Individual Code Signing",
          x509.ObjectIdentifier("1.3.6.1.4.1.311.2.1.22"): "Microsoft Commercial Code Signing",
          ExtendedKeyUsageOID.ANY_EXTENDED_KEY_USAGE: "Any Extended Key Usage"}
# Key usages as openssl prints them, in the bit string's order.
KEY_USAGES = (("digital_signature", "Digital Signature"), ("content_commitment", "Non Repudiation"),
              ("key_encipherment", "Key Encipherment"), ("data_encipherment", "Data Encipherment"),
              ("key_agreement", "Key Agreement"), ("key_cert_sign", "Certificate Sign"), ("crl_sign", "CRL Sign"))
RSA_PSS = "1.2.840.113549.1.1.10"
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


def serial(certificate):
    """The serial number as openssl prints it: hex, whole bytes."""
    digits = f"{certificate.serial_number:X}"
    return ("0" if len(digits) % 2 else "") + digits


def validity(certificate):
    """Not before and not after, in UTC: cryptography 38 has only the naive
    pair, later versions deprecate it for these."""
    if hasattr(certificate, "not_valid_after_utc"):
        return certificate.not_valid_before_utc, certificate.not_valid_after_utc
    utc = datetime.timezone.utc
    return certificate.not_valid_before.replace(tzinfo=utc), certificate.not_valid_after.replace(tzinfo=utc)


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
        if not has_mac(data):
            sys.exit(9)
        raise SystemExit(f"{path} cannot be read as a PKCS#12 file")
    if key is None:
        sys.exit(3)
    everything = ([certificate] if certificate else []) + list(others)
    ours = [c for c in everything if public(c.public_key()) == public(key.public_key())]
    if not ours:
        sys.exit(4)
    # osslsigncode signs with the certificate that OpenSSL pairs with the key,
    # the first of the file; a renewal listed after an expired one would
    # never sign.
    now = datetime.datetime.now(datetime.timezone.utc)
    valid = [c for c in ours if validity(c)[0] <= now < validity(c)[1]]
    if valid and ours[0] not in valid:
        print(f'"{name(ours[0])}" (expired on {validity(ours[0])[1]:%b %e %H:%M:%S %Y GMT})\t'
              f'"{name(valid[-1])}" (serial {serial(valid[-1])})')
        sys.exit(8)
    write(signer, ours[:1])
    write(carried, [c for c in everything if c is not ours[0]])


def has_mac(data):
    """Whether a PFX holds its integrity MAC, the optional third element of
    its outer SEQUENCE; cryptography 38 reads no file without one."""
    def element(at):
        size, start = data[at + 1], at + 2
        if size & 0x80:
            count = size & 0x7F
            size, start = int.from_bytes(data[start:start + count], "big"), start + count
        return start, start + size
    try:
        start, end = element(0)
        count = 0
        while start < end:
            start = element(start)[1]
            count += 1
        return count >= 3
    except IndexError:
        return True


def split(path, folder, prefix):
    for number, certificate in enumerate(read_certificates(path), 1):
        write(os.path.join(folder, f"{prefix}-{number}.pem"), [certificate])


def leaf(path, signer, carried):
    everything = read_certificates(path)
    leaves = [c for c in everything if not is_authority(c)]
    if not leaves:
        # A certificate marked CA:TRUE whose key may not sign certificates
        # is the key's own, wrongly marked: the signer check refuses it by
        # name, as it does from a PKCS#12 file.
        leaves = [c for c in everything if getattr(extension(c, x509.KeyUsage), "key_cert_sign", True) is False]
        if len(leaves) != 1:
            sys.exit(4)
    if len(leaves) != 1:
        print(", ".join(f'"{name(c)}"' for c in leaves))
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


def extension(certificate, kind):
    try:
        return certificate.extensions.get_extension_for_class(kind).value
    except x509.ExtensionNotFound:
        return None


def key_algorithm(path):
    """The OID of the certificate's key algorithm. cryptography 38 reads an
    RSA-PSS key as any RSA key and names no algorithm: openssl writes the key
    as it is, and its first OID is the algorithm."""
    written = subprocess.run(["openssl", "x509", "-in", path, "-noout", "-pubkey"], capture_output=True)
    body = b"".join(line for line in written.stdout.splitlines() if line and not line.startswith(b"-----"))
    der = base64.b64decode(body) if written.returncode == 0 else b""
    at = der.find(b"\x06")  # SEQUENCE { SEQUENCE { OID ...
    if at < 0 or at > 8:
        return None
    size = der[at + 1]
    value = der[at + 2:at + 2 + size]
    numbers = [value[0] // 40, value[0] % 40] if value else []
    current = 0
    for byte in value[1:]:
        current = (current << 7) | (byte & 0x7F)
        if not byte & 0x80:
            numbers.append(current)
            current = 0
    return ".".join(map(str, numbers))


def signer(path):
    certificate = read_certificates(path)[0]
    who = f'the certificate "{name(certificate)}"'
    refuse = lambda why: (print(why), sys.exit(1))
    constraints = extension(certificate, x509.BasicConstraints)
    if constraints is not None and constraints.ca:
        refuse(f"{who} is an authority's (its basic constraints say CA:TRUE), not one for signing code; Windows "
               "takes no code signature from it; use the team's code-signing certificate")
    try:
        key = certificate.public_key()
    except Exception:
        key = None
    if key_algorithm(path) == RSA_PSS or not isinstance(key, (rsa.RSAPublicKey, ec.EllipticCurvePublicKey)):
        kind = "an RSA-PSS" if isinstance(key, rsa.RSAPublicKey) else \
            f"a{'n' if type(key).__name__.lstrip('_')[:1] in 'AEIOU' else ''} {type(key).__name__.lstrip('_').replace('PublicKey', '') or 'unknown'}"
        refuse(f"{who} is of {kind} key; an Authenticode signature here is made with an RSA key "
               "(PKCS#1 v1.5) or an ECDSA key; use a certificate of such a key")
    usage = extension(certificate, x509.KeyUsage)
    if usage is not None and not usage.digital_signature:
        listed = ", ".join(label for field, label in KEY_USAGES if getattr(usage, field))
        if usage.key_agreement:
            listed += "".join(f", {label}" for field, label in (("encipher_only", "Encipher Only"),
                                                                 ("decipher_only", "Decipher Only"))
                              if getattr(usage, field))
        refuse(f"{who} may not make signatures: its key usage is {listed}, without Digital Signature; "
               "use the team's code-signing certificate")
    usages = extension(certificate, x509.ExtendedKeyUsage)
    if usages is None or ExtendedKeyUsageOID.CODE_SIGNING not in usages:
        listed = "it has no extended key usage" if usages is None else \
            "its extended key usage is " + ", ".join(USAGES.get(u, u.dotted_string) for u in usages)
        refuse(f"{who} is not for code signing: {listed}; Windows needs Code Signing (OID 1.3.6.1.5.5.7.3.3); "
               "use the team's code-signing certificate")
    now = datetime.datetime.now(datetime.timezone.utc)
    printed = lambda moment: moment.strftime("%b %e %H:%M:%S %Y GMT")
    not_before, not_after = validity(certificate)
    if not_after <= now:
        refuse(f"{who} expired on {printed(not_after)}; renew it")
    if not_before > now:
        refuse(f"{who} is not yet valid: not before {printed(not_before)}; "
               "check this machine's clock")


# Signature algorithms by hash, by OID: cryptography names no hash for some.
WEAK = {"1.2.840.113549.1.1.4": "MD5", "1.2.840.113549.1.1.2": "MD2", "1.2.840.113549.1.1.3": "MD4",
        "1.2.840.113549.1.1.5": "SHA-1", "1.3.14.3.2.29": "SHA-1", "1.2.840.10045.4.1": "SHA-1",
        "1.2.840.10040.4.3": "SHA-1", "1.3.14.3.2.27": "SHA-1"}


def weak(path):
    for certificate in read_certificates(path)[:-1]:
        hashed = WEAK.get(certificate.signature_algorithm_oid.dotted_string)
        if hashed:
            print(f'"{name(certificate)}" (serial {serial(certificate)})\t{hashed}')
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
    command, arguments = (sys.argv[1:2] or [""])[0], sys.argv[2:]
    if command in ("--help", "-h"):
        print(__doc__.strip())
    elif command == "pkcs12":
        from_pkcs12(*arguments)
    elif command == "split":
        split(*arguments)
    elif command == "leaf":
        leaf(*arguments)
    elif command == "usage":
        usage(*arguments)
    elif command == "signer":
        signer(*arguments)
    elif command == "weak":
        weak(*arguments)
    elif command == "password":
        password(*arguments)
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main()
