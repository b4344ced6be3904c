"""Certificates read and judged for the signing program, through
python3-cryptography (Debian 12's 38 and later) and python3-asn1crypto:
which certificate is the key's, whether Windows would take a code signature
of it, the paths from it to a root, and the names that messages give them."""
import datetime
import hashlib
import re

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
         NameOID.COUNTRY_NAME: "C", NameOID.STATE_OR_PROVINCE_NAME: "ST", NameOID.LOCALITY_NAME: "L",
         NameOID.EMAIL_ADDRESS: "emailAddress", NameOID.SERIAL_NUMBER: "serialNumber", NameOID.STREET_ADDRESS: "street",
         NameOID.DOMAIN_COMPONENT: "DC", NameOID.USER_ID: "UID", NameOID.TITLE: "title", NameOID.GIVEN_NAME: "GN",
         NameOID.SURNAME: "SN", NameOID.POSTAL_CODE: "postalCode", NameOID.BUSINESS_CATEGORY: "businessCategory",
         NameOID.JURISDICTION_COUNTRY_NAME: "jurisdictionC", NameOID.JURISDICTION_STATE_OR_PROVINCE_NAME: "jurisdictionST",
         NameOID.JURISDICTION_LOCALITY_NAME: "jurisdictionL"}


class Unreadable(Exception):
    """A file holds a certificate that cannot be read."""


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
            raise Unreadable(path)
    return found


def write(path, certificates):
    with open(path, "wb") as f:
        for certificate in certificates:
            f.write(certificate.public_bytes(Encoding.PEM))


def name(certificate):
    """The subject as openssl prints it with -nameopt oneline,utf8,-esc_msb:
    "CN = A, O = B", names outside ASCII as they are, RFC 2253's specials
    escaped."""
    return spelt(certificate.subject)


def issuer_name(certificate):
    return spelt(certificate.issuer)


def spelt(x509_name):
    return ", ".join(" + ".join(f"{SHORT.get(a.oid, a.oid.dotted_string)} = {escaped(str(a.value))}" for a in rdn)
                     for rdn in x509_name.rdns)


def escaped(value):
    """VALUE with RFC 2253's specials escaped, as openssl's oneline does."""
    value = re.sub(r'([,+"\\<>;])', r"\\\1", value)
    if value[:1] in ("#", " "):
        value = "\\" + value
    if value.endswith(" "):
        value = value[:-1] + "\\ "
    return value


def serial(certificate):
    """The serial number as openssl prints it: hex, whole bytes."""
    return serial_number(certificate.serial_number)


def serial_number(number):
    digits = f"{number:X}"
    return ("0" if len(digits) % 2 else "") + digits


def printed(moment):
    """A time as openssl prints a certificate's."""
    return moment.strftime("%b %e %H:%M:%S %Y GMT")


def from_asn1(certificate):
    """An asn1crypto certificate (as a signature carries it) as cryptography's."""
    return x509.load_der_x509_certificate(certificate.dump())


def is_der_certificate(data):
    try:
        x509.load_der_x509_certificate(data)
        return True
    except ValueError:
        return False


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


class NotTheKeys(Exception):
    """The file's key and certificates are not what signing needs: WHAT is
    "no-key", "no-certificate" or "renewal" (with the expired certificate
    listed first and its renewal)."""

    def __init__(self, what, *certificates):
        super().__init__(what)
        self.what, self.certificates = what, certificates


def from_pkcs12(data, password):
    """The certificate of the file's key, paired by the key itself, and every
    other certificate of the file. PASSWORD is text; the file's MAC has held."""
    try:
        key, certificate, others = pkcs12.load_key_and_certificates(data, password.encode() if password else None)
    except ValueError:
        if password:
            raise
        key, certificate, others = pkcs12.load_key_and_certificates(data, b"")
    if key is None:
        raise NotTheKeys("no-key")
    everything = ([certificate] if certificate else []) + list(others)
    ours = [c for c in everything if public(c.public_key()) == public(key.public_key())]
    if not ours:
        raise NotTheKeys("no-certificate")
    # osslsigncode signs with the certificate that OpenSSL pairs with the key,
    # the first of the file; a renewal listed after an expired one would
    # never sign.
    valid = [c for c in ours if now_valid(c)]
    if valid and ours[0] not in valid:
        raise NotTheKeys("renewal", ours[0], valid[-1])
    return ours[0], [c for c in everything if c is not ours[0]]


class NoLeaf(Exception):
    """A certificate file holds not exactly one certificate that is no
    authority's: LEAVES, those it holds (none: only authorities')."""

    def __init__(self, leaves):
        super().__init__(len(leaves))
        self.leaves = leaves


def leaf(everything):
    """The one certificate of EVERYTHING that is no authority's, and the
    others, whatever their order."""
    leaves = [c for c in everything if not is_authority(c)]
    if not leaves:
        # A certificate marked CA:TRUE whose key may not sign certificates
        # is the key's own, wrongly marked: the signer check refuses it by
        # name, as it does from a PKCS#12 file.
        marked = [c for c in everything if getattr(extension(c, x509.KeyUsage), "key_cert_sign", True) is False]
        if len(marked) != 1:
            raise NoLeaf([])
        leaves = marked
    if len(leaves) != 1:
        raise NoLeaf(leaves)
    return leaves[0], [c for c in everything if c is not leaves[0]]


def narrowed(purpose, certificates):
    """The first of CERTIFICATES whose extended key usage allows neither
    PURPOSE (codesigning or timestamping) nor any usage, with its place
    (from 0) and its usages by name; None where all allow it."""
    wanted = PURPOSES[purpose]
    for at, certificate in enumerate(certificates):
        usages = extension(certificate, x509.ExtendedKeyUsage)
        if usages is None or wanted in usages or ExtendedKeyUsageOID.ANY_EXTENDED_KEY_USAGE in usages:
            continue
        return at, certificate, ", ".join(USAGES.get(u, u.dotted_string) for u in usages)
    return None


def extension(certificate, kind):
    try:
        return certificate.extensions.get_extension_for_class(kind).value
    except x509.ExtensionNotFound:
        return None


def key_algorithm(certificate):
    """The OID of the certificate's key algorithm: cryptography 38 reads an
    RSA-PSS key as any RSA key and names no algorithm."""
    return parsed(certificate)["tbs_certificate"]["subject_public_key_info"]["algorithm"]["algorithm"].dotted


class Refused(Exception):
    """Windows would take no code signature of the certificate, or under its
    path: the one line that says why."""


def check_signer(certificate):
    """Refuses CERTIFICATE unless Windows would take an Authenticode
    signature of its key: an RSA or ECDSA key, no authority's, key usage
    (when limited) with Digital Signature, Code Signing among its extended
    key usages, valid now."""
    who = f'the certificate "{name(certificate)}"'

    def refuse(why):
        raise Refused(why)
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
    """The first certificate of PATH (its root last) signed with MD5 or SHA-1,
    and the hash; the root's own signature does not count."""
    for certificate in path[:-1]:
        hashed = WEAK.get(certificate.signature_algorithm_oid.dotted_string)
        if hashed:
            return certificate, hashed
    return None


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


def mismatch(path):
    """Where a certificate on PATH names another key identifier for its
    issuer than its issuer bears: the certificate, its issuer, the
    identifier named and the one borne; None where none does."""
    for child, issuer in zip(path, path[1:]):
        if key_mismatch(child, issuer):
            return child, issuer, colons(key_ids(child)[0]), colons(key_ids(issuer)[1])
    return None


def is_root(certificate):
    """A root verifies with its own key: a link certificate of a key rollover
    bears the root's name as subject and issuer, yet was signed by the old
    key, and is no root."""
    tbs = parsed(certificate)["tbs_certificate"]
    return tbs["subject"] == tbs["issuer"] and signed_by(certificate, certificate)


def split_roots(certificates):
    """CERTIFICATES as their roots and the others, each in their order."""
    roots = [certificate for certificate in certificates if is_root(certificate)]
    return roots, [certificate for certificate in certificates if certificate not in roots]


def told_apart(pool):
    """For each certificate of POOL whose subject another one of them shares,
    by its fingerprint, what tells it apart: "serial S" or, where the serials
    are equal too, "SHA-256 fingerprint F" (both as openssl prints them)."""
    pool = distinct(pool)
    subjects = [parsed(c)["tbs_certificate"]["subject"] for c in pool]
    told = {}
    for at, certificate in enumerate(pool):
        twins = [other for other, subject in zip(pool, subjects) if other is not certificate and subject == subjects[at]]
        if not twins:
            continue
        if any(other.serial_number == certificate.serial_number for other in twins):
            told[fingerprint(certificate)] = "SHA-256 fingerprint " + colons(bytes.fromhex(fingerprint(certificate)))
        else:
            told[fingerprint(certificate)] = "serial " + serial(certificate)
    return told


class NotText(Exception):
    """A password file that is neither UTF-8 nor UTF-16 text."""


def password(data):
    """The first line of DATA as text, without its line end or byte order
    mark; UTF-16 when it starts with that one's mark, as Windows PowerShell
    5.1's > writes it."""
    try:
        if data.startswith((b"\xff\xfe", b"\xfe\xff")):
            text = data.decode("utf-16")
        else:
            text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        raise NotText()
    line = text.split("\n", 1)[0]
    return line[:-1] if line.endswith("\r") else line
