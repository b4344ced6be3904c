#!/usr/bin/python3
"""Certificate work for tools/sign-release.sh that needs a parser, through
python3-cryptography (Debian 12's 38 and later) and python3-asn1crypto, on
Debian's Python, where those are installed.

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
  certificates.py usage PURPOSE FILE [numbered]
      Fails, printing the certificate's subject (numbered: its place in FILE,
      from 1) and its usages, for the first certificate of FILE whose
      extended key usage allows neither PURPOSE (codesigning or timestamping)
      nor any usage.
  certificates.py paths LEAF ROOTS OTHERS DIR
      Each path from LEAF to a root of ROOTS through OTHERS on which every
      issuer bears the name its certificate names and holds the key that
      signed it, best first, to DIR/N/ (path.pem, untrusted.pem, and
      mismatch where a certificate names another key identifier than its
      issuer bears). None: LEAF has no such path.
  certificates.py same-names OUT FILE...
      What tells apart each certificate of FILES whose subject another one
      shares (its serial, or its fingerprint), by its SHA-256, to OUT.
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
import datetime
import hashlib
import os
import re
import sys

from asn1crypto import core as asn1_core, pem, x509 as asn1_x509
from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import dsa, ec, ed448, ed25519, padding, rsa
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
        try:
            der = pem.unarmor(block)[2]
            # A trusted certificate's DER carries trust settings after the
            # certificate: the certificate is its first element.
            der = asn1_core.load(der, strict=False).dump()
            found.append(x509.load_der_x509_certificate(der))
        except (ValueError, TypeError):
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


def usage(purpose, path, numbered=""):
    wanted = PURPOSES[purpose]
    for number, certificate in enumerate(read_certificates(path), 1):
        try:
            usages = certificate.extensions.get_extension_for_class(x509.ExtendedKeyUsage).value
        except x509.ExtensionNotFound:
            continue
        if wanted in usages or ExtendedKeyUsageOID.ANY_EXTENDED_KEY_USAGE in usages:
            continue
        listed = ", ".join(USAGES.get(u, u.dotted_string) for u in usages)
        print(f"{number if numbered else name(certificate)}\t{listed}")
        sys.exit(1)


def extension(certificate, kind):
    try:
        return certificate.extensions.get_extension_for_class(kind).value
    except x509.ExtensionNotFound:
        return None


def key_algorithm(certificate):
    """The OID of the certificate's key algorithm: cryptography 38 reads an
    RSA-PSS key as any RSA key and names no algorithm."""
    return parsed(certificate)["tbs_certificate"]["subject_public_key_info"]["algorithm"]["algorithm"].dotted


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
    if key_algorithm(certificate) == RSA_PSS or not isinstance(key, (rsa.RSAPublicKey, ec.EllipticCurvePublicKey)):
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


# Hashes by the names asn1crypto gives them, for RSA-PSS parameters.
PSS_HASHES = {"sha1": hashes.SHA1, "sha224": hashes.SHA224, "sha256": hashes.SHA256, "sha384": hashes.SHA384,
              "sha512": hashes.SHA512}
# Long enough for any authority's path; a bound on what a loop of
# cross-certificates can make.
MOST_LEVELS, MOST_PATHS, MOST_TRIES = 32, 64, 20000


def der(certificate):
    return certificate.public_bytes(Encoding.DER)


def fingerprint(certificate):
    return hashlib.sha256(der(certificate)).hexdigest()


def parsed(certificate):
    return asn1_x509.Certificate.load(der(certificate))


def signed_by(certificate, issuer):
    """Whether ISSUER's key verifies CERTIFICATE's signature."""
    try:
        key = issuer.public_key()
        signature, signed = certificate.signature, certificate.tbs_certificate_bytes
        if isinstance(key, rsa.RSAPublicKey) and certificate.signature_algorithm_oid.dotted_string == RSA_PSS:
            # cryptography 38 names no hash for RSA-PSS: its parameters do.
            parameters = parsed(certificate)["signature_algorithm"]["parameters"]
            hashed = PSS_HASHES[parameters["hash_algorithm"]["algorithm"].native]()
            masked = PSS_HASHES[parameters["mask_gen_algorithm"]["parameters"]["algorithm"].native]()
            key.verify(signature, signed, padding.PSS(padding.MGF1(masked), parameters["salt_length"].native), hashed)
        elif isinstance(key, rsa.RSAPublicKey):
            key.verify(signature, signed, padding.PKCS1v15(), certificate.signature_hash_algorithm)
        elif isinstance(key, ec.EllipticCurvePublicKey):
            key.verify(signature, signed, ec.ECDSA(certificate.signature_hash_algorithm))
        elif isinstance(key, (ed25519.Ed25519PublicKey, ed448.Ed448PublicKey)):
            key.verify(signature, signed)
        elif isinstance(key, dsa.DSAPublicKey):
            key.verify(signature, signed, certificate.signature_hash_algorithm)
        else:
            return False
        return True
    except Exception:  # any key, hash or signature that does not verify
        return False


def key_ids(certificate):
    """The key identifier that CERTIFICATE names for its issuer's key, and
    its own (None where it names none)."""
    named = extension(certificate, x509.AuthorityKeyIdentifier)
    own = extension(certificate, x509.SubjectKeyIdentifier)
    return (named.key_identifier if named is not None else None), (own.digest if own is not None else None)


def colons(data):
    return ":".join(f"{byte:02X}" for byte in data)


def now_valid(certificate):
    not_before, not_after = validity(certificate)
    return not_before <= datetime.datetime.now(datetime.timezone.utc) < not_after


def distinct(certificates):
    """CERTIFICATES in their order, each once (by its bytes)."""
    seen = {}
    for certificate in certificates:
        seen.setdefault(fingerprint(certificate), certificate)
    return list(seen.values())


def candidate_paths(leaf, roots, others):
    """Every path from LEAF to a root of ROOTS through OTHERS on which each
    certificate's issuer bears the name it names and holds the key that
    signed it, as Windows tries every such issuer. Best first: the issuers
    that bear the key identifier a certificate names, then those signed with
    no weak hash, then valid ones, then short paths; the same order whatever
    the order of the files."""
    pool = distinct(roots + others)
    anchors = {fingerprint(c) for c in roots}
    names = {fingerprint(c): parsed(c)["tbs_certificate"]["subject"] for c in pool + [leaf]}
    issuers = {fingerprint(c): parsed(c)["tbs_certificate"]["issuer"] for c in pool + [leaf]}
    found, tried = [], [0]

    def extend(path):
        tried[0] += 1
        if len(found) >= MOST_PATHS or tried[0] > MOST_TRIES:
            return
        last = path[-1]
        if fingerprint(last) in anchors:
            found.append(list(path))
            return
        if len(path) >= MOST_LEVELS:
            return
        on_path = {fingerprint(c) for c in path}
        for issuer in pool:
            if fingerprint(issuer) in on_path or names[fingerprint(issuer)] != issuers[fingerprint(last)]:
                continue
            if signed_by(last, issuer):
                extend(path + [issuer])

    extend([leaf])

    def rank(path):
        mismatches = sum(1 for child, issuer in zip(path, path[1:]) if key_mismatch(child, issuer))
        weakly = sum(1 for c in path[:-1] if c.signature_algorithm_oid.dotted_string in WEAK)
        return (mismatches, weakly, sum(1 for c in path if not now_valid(c)), len(path), [fingerprint(c) for c in path])
    return sorted(found, key=rank)


def key_mismatch(child, issuer):
    """Whether CHILD names a key identifier for its issuer that ISSUER does
    not bear: openssl takes no such issuer, nor does Windows."""
    named = key_ids(child)[0]
    return named is not None and key_ids(issuer)[1] is not None and named != key_ids(issuer)[1]


def paths(leaf_file, roots_file, others_file, folder):
    """Each candidate path, best first, to FOLDER/N/: path.pem (leaf first,
    root last), untrusted.pem (its intermediates) and, where a certificate
    on it names another key identifier than its issuer's, mismatch: the
    depth of that certificate, the identifier it names and the one its
    issuer bears."""
    leaf = read_certificates(leaf_file)[0]
    others = read_certificates(others_file) if os.path.getsize(others_file) else []
    for number, path in enumerate(candidate_paths(leaf, read_certificates(roots_file), others), 1):
        where = os.path.join(folder, str(number))
        os.makedirs(where, exist_ok=True)
        write(os.path.join(where, "path.pem"), path)
        write(os.path.join(where, "untrusted.pem"), path[1:-1])
        for depth, (child, issuer) in enumerate(zip(path, path[1:])):
            if key_mismatch(child, issuer):
                with open(os.path.join(where, "mismatch"), "w") as f:
                    f.write(f"{depth}\t{colons(key_ids(child)[0])}\t{colons(key_ids(issuer)[1])}\n")
                break


def same_names(out, *files):
    """For each certificate of FILES whose subject another one of them
    shares, what tells it apart, to OUT: its SHA-256 (hex), a tab, and
    "serial S" or, where the serials are equal too, "SHA-256 fingerprint F"
    (both as openssl prints them)."""
    pool = distinct([c for path in files for c in (read_certificates(path) if os.path.getsize(path) else [])])
    subjects = [parsed(c)["tbs_certificate"]["subject"] for c in pool]
    with open(out, "w") as f:
        for at, certificate in enumerate(pool):
            twins = [other for other, subject in zip(pool, subjects) if other is not certificate and subject == subjects[at]]
            if not twins:
                continue
            if any(other.serial_number == certificate.serial_number for other in twins):
                told = "SHA-256 fingerprint " + colons(bytes.fromhex(fingerprint(certificate)))
            else:
                told = "serial " + serial(certificate)
            f.write(f"{fingerprint(certificate)}\t{told}\n")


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


COMMANDS = {"pkcs12": from_pkcs12, "split": split, "leaf": leaf, "usage": usage, "signer": signer, "weak": weak,
            "paths": paths, "same-names": same_names, "password": password}


def main():
    command, arguments = (sys.argv[1:2] or [""])[0], sys.argv[2:]
    if command in ("--help", "-h"):
        print(__doc__.strip())
    elif command in COMMANDS:
        COMMANDS[command](*arguments)
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main()
