"""Authenticode signatures, read with asn1crypto for the signing program:
the SignedData of a signature, the digest it covers, and whether bytes are a
PKCS#7 bundle at all."""
from asn1crypto import cms, core, pem


def read_signature(path):
    with open(path, "rb") as f:
        data = f.read()
    if pem.detect(data):
        _, _, data = pem.unarmor(data)
    signed = cms.ContentInfo.load(data)
    if signed["content_type"].native != "signed_data":
        raise ValueError("not signed data")
    return signed["content"]


def is_der_pkcs7(data):
    try:
        return cms.ContentInfo.load(data, strict=True)["content_type"].native == "signed_data"
    except (ValueError, TypeError, KeyError):
        return False


class _DigestInfo(core.Sequence):
    _fields = [("algorithm", core.Any), ("digest", core.OctetString)]


class _Indirect(core.Sequence):
    """SpcIndirectDataContent: what is signed, and its digest."""
    _fields = [("data", core.Any), ("message_digest", _DigestInfo)]


class _Content(core.Sequence):
    _fields = [("content_type", core.ObjectIdentifier), ("content", _Indirect, {"explicit": 0})]


def indirect_digest(signed):
    """The digest that an Authenticode signature (its SignedData) covers: the
    one in its SpcIndirectDataContent."""
    return _Content.load(signed["encap_content_info"].dump())["content"]["message_digest"]["digest"].native
