"""Timestamps for the signing program: what an RFC 3161 server answers to
a request of its own, and what is wrong with the token in a signature, read
with asn1crypto. Each verdict is a list: its first word, then its fields.

What a server answers (ask):
  silent | unreachable REASON | untrusted REASON
  not-http REASON             (bytes that are no HTTP reply)
  http STATUS REASON          (an HTTP status other than 200)
  content TYPE                (a content type other than a reply's)
  garbage SIZE                (bytes that are no timestamp reply)
  refused STATUS TEXT FAILURES
  no-token STATUS             (granted, without a token)
  other-data                  (a token for another digest)
  granted
What is wrong with a token (judge_token; TIME: the token's, in UTC):
  none                        (no timestamp token)
  other-data                  (its digest is not the signature's)
  no-certificate SIGNER_ID    (it carries none that matches its signer)
  bad-signature               (its signer's certificate and signature
                              do not match its contents)
  expired NOT_AFTER TIME
  not-yet-valid NOT_BEFORE TIME
  no-time-stamping USAGES     (empty: no extended key usage)
  fine
"""
import hashlib
import http.client
import os
import socket
import ssl
import urllib.error
import urllib.request

from asn1crypto import cms, core, tsp
from cryptography import x509 as crypto_x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa

from certificates import USAGES

REPLY_TYPE = "application/timestamp-reply"
# RFC 3161 in Authenticode: the token is an unsigned attribute of the signer.
TOKEN_ATTRIBUTE = "1.3.6.1.4.1.311.3.3.1"


class Reply(core.Sequence):
    """TimeStampResp, whose token a refusal (or a faulty grant) leaves out."""
    _fields = [
        ("status", tsp.PKIStatusInfo),
        ("time_stamp_token", cms.ContentInfo, {"optional": True}),
    ]


STATUS_CODES = {name: number for number, name in tsp.PKIStatus._map.items()}


def _camel(name):
    first, *rest = str(name).split("_")
    return first + "".join(part.title() for part in rest)


def request_for(digest):
    return tsp.TimeStampReq({
        "version": "v1",
        "message_imprint": {"hash_algorithm": {"algorithm": "sha256"}, "hashed_message": digest},
        "nonce": int.from_bytes(os.urandom(8), "big"),
        "cert_req": True,
    }).dump()


def imprint_of(token):
    """The TSTInfo's message imprint as (algorithm, digest)."""
    info = token["content"]["encap_content_info"]["content"].parsed
    imprint = info["message_imprint"]
    return imprint["hash_algorithm"]["algorithm"].native, imprint["hashed_message"].native


def judge_reply(body, digest):
    try:
        reply = Reply.load(body, strict=True)
        status = reply["status"]
        code = STATUS_CODES.get(status["status"].native, status["status"].native)
        text = "; ".join(status["status_string"].native or [])
        # As RFC 3161 names them: badAlg, not asn1crypto's bad_alg.
        failures = ", ".join(sorted(_camel(name) for name in status["fail_info"].native or ()))
        token = reply["time_stamp_token"]
        if code not in (0, 1):
            return ["refused", str(code), text, failures]
        if not token:
            return ["no-token", str(code)]
        if token["content_type"].native != "signed_data":
            raise ValueError("the token is no signed data")
        algorithm, hashed = imprint_of(token)
    except (ValueError, TypeError, KeyError, AttributeError):
        return ["garbage", str(len(body))]
    if algorithm != "sha256" or hashed != digest:
        return ["other-data"]
    return ["granted"]


def ask(url, seconds, ca_file=None):
    digest = hashlib.sha256(os.urandom(32)).digest()
    request = urllib.request.Request(url, data=request_for(digest),
                                     headers={"Content-Type": "application/timestamp-query"})
    context = ssl.create_default_context(cafile=ca_file) if ca_file else ssl.create_default_context()
    try:
        with urllib.request.urlopen(request, timeout=seconds, context=context) as answer:
            kind = answer.headers.get_content_type()
            body = answer.read()
    except urllib.error.HTTPError as error:
        return ["http", str(error.code), str(error.reason)]
    except urllib.error.URLError as error:
        if isinstance(error.reason, ssl.SSLCertVerificationError):
            return ["untrusted", str(error.reason.verify_message)]
        if isinstance(error.reason, (socket.timeout, TimeoutError)):
            return ["silent"]
        return ["unreachable", str(error.reason)]
    except (socket.timeout, TimeoutError):
        return ["silent"]
    except http.client.HTTPException as error:
        return ["not-http", type(error).__name__]
    except (OSError, ValueError) as error:
        return ["unreachable", str(error)]
    if kind != REPLY_TYPE:
        return ["content", kind]
    return judge_reply(body, digest)


def token_of(signer):
    attributes = signer["unsigned_attrs"]
    if isinstance(attributes, core.Void):
        return None
    for attribute in attributes:
        if attribute["type"].dotted == TOKEN_ATTRIBUTE:
            return attribute["values"][0]
    return None


def usages(certificate):
    """The extended key usages by the names the signer's checks give them."""
    value = certificate.extended_key_usage_value
    if value is None:
        return None
    return [USAGES.get(crypto_x509.ObjectIdentifier(purpose.dotted), purpose.dotted) for purpose in value]


def signature_holds(content, certificate):
    """Whether the token's signer signed its contents with CERTIFICATE's key;
    True where this cannot tell (a hash or a key of a kind it does not
    check), so that only a proven mismatch is reported as one."""
    signer = content["signer_infos"][0]
    attributes = signer["signed_attrs"]
    algorithm = signer["digest_algorithm"]["algorithm"].native
    digests = [a["values"][0].native for a in attributes if a["type"].native == "message_digest"]
    chosen = getattr(hashes, str(algorithm).upper(), None)
    if getattr(hashlib, algorithm, None) is None or chosen is None:
        return True
    if len(digests) != 1:
        return False
    if hashlib.new(algorithm, content["encap_content_info"]["content"].contents).digest() != digests[0]:
        return False
    # What is signed is the attributes as a SET, not under their [0] tag.
    signed = b"\x31" + attributes.dump()[1:]
    key = crypto_x509.load_der_x509_certificate(certificate.dump()).public_key()
    scheme = signer["signature_algorithm"]["algorithm"].native
    try:
        if isinstance(key, rsa.RSAPublicKey) and scheme != "rsassa_pss":
            key.verify(signer["signature"].native, signed, padding.PKCS1v15(), chosen())
        elif isinstance(key, ec.EllipticCurvePublicKey):
            key.verify(signer["signature"].native, signed, ec.ECDSA(chosen()))
    except InvalidSignature:
        return False
    return True


def judge_token(signed):
    """The verdict on the timestamp token in SIGNED (an Authenticode
    signature's SignedData), the certificates it carries, and the one that
    signed it (None where it carries none that did)."""
    signer = signed["signer_infos"][0]
    token = token_of(signer)
    if token is None:
        return ["none"], [], None
    content = token["content"]
    certificates = [c.chosen for c in content["certificates"] or [] if c.name == "certificate"]
    algorithm, hashed = imprint_of(token)
    # The token covers the signer's signature value: its digest must be the
    # imprint, or the token is another signature's.
    if getattr(hashlib, algorithm, None) is None or hashlib.new(algorithm, signer["signature"].native).digest() != hashed:
        return ["other-data"], certificates, None
    by = content["signer_infos"][0]["sid"]
    if by.name == "issuer_and_serial_number":
        wanted = by.chosen
        found = [c for c in certificates if c.issuer == wanted["issuer"] and c.serial_number == wanted["serial_number"].native]
        serial = format(wanted["serial_number"].native, "X")
        missing = ["no-certificate", "serial " + "0" * (len(serial) % 2) + serial]
    else:
        found = [c for c in certificates if c.key_identifier == by.chosen.native]
        missing = ["no-certificate", "key id " + by.chosen.native.hex()]
    if not found:
        return missing, certificates, None
    certificate = found[0]
    if not signature_holds(content, certificate):
        return ["bad-signature"], certificates, certificate
    when = content["encap_content_info"]["content"].parsed["gen_time"].native
    validity = certificate["tbs_certificate"]["validity"]
    not_before, not_after = validity["not_before"].native, validity["not_after"].native
    stamp = f"{when:%Y-%m-%d %H:%M:%S} UTC"
    if when > not_after:
        return ["expired", f"{not_after:%Y-%m-%d %H:%M:%S} UTC", stamp], certificates, certificate
    if when < not_before:
        return ["not-yet-valid", f"{not_before:%Y-%m-%d %H:%M:%S} UTC", stamp], certificates, certificate
    purposes = usages(certificate)
    if purposes is None or "Time Stamping" not in purposes:
        return ["no-time-stamping", ", ".join(purposes or [])], certificates, certificate
    return ["fine"], certificates, certificate


# What a server answered, in words, by ask's first word: {url}, {seconds},
# {trusted} (the CA certificates its HTTPS certificate was held to) and
# {f1}, {f2}... (its fields).
ANSWERS = {
    "silent": "the timestamp server {url} did not answer within {seconds} s; check the URL and the network, or sign "
              "without --timestamp",
    "unreachable": "the timestamp server {url} did not answer; check the URL and the network, or sign without "
                   "--timestamp",
    "untrusted": "the timestamp server {url} answered over HTTPS with a certificate that {trusted} do not trust; name "
                 "its CA (PEM) with --timestamp-https-ca, or use its http:// address",
    "refused": "the timestamp server {url} refused to timestamp (status {f1}{why}); try another server of the "
               "authority, or sign without --timestamp",
    "not-http": "the timestamp server {url} answered with bytes that are no HTTP reply; check the URL (its scheme and "
                "port), or sign without --timestamp",
    "http": "the timestamp server {url} answered with HTTP status {f1} ({f2}), not a timestamp reply; check the URL, "
            "or sign without --timestamp",
    "html": "the timestamp server {url} answered with an HTML page (Content-Type text/html), not a timestamp reply; "
            "check the URL (it may be a web page's), or sign without --timestamp",
    "content": "the timestamp server {url} answered with Content-Type {f1}, not a timestamp reply "
               "(application/timestamp-reply); check the URL, or sign without --timestamp",
    "garbage": "the timestamp server {url} answered with {f1} bytes that are no timestamp reply; check the URL, or "
               "sign without --timestamp",
    "no-token": "the timestamp server {url} granted the timestamp (status {f1}) but its reply holds no timestamp "
                "token; try another server of the authority, or sign without --timestamp",
    "other-data": "the timestamp server {url} answered with a timestamp of other data than it was asked to timestamp; "
                  "try another server of the authority, or sign without --timestamp",
}

# What is wrong with a token, in words, by judge_token's first word: {url},
# {arch} (the release signed), {signer} (its certificate's name) and {f1},
# {f2}... (the verdict's fields).
REFUSED = "Windows takes no such timestamp; try another server of the authority, or sign without --timestamp"
TOKENS = {
    "other-data": "the timestamp in the signed {arch} release is of other data: its digest is not that of the "
                  "signature it is attached to, so the timestamp server {url} answers for another request; try "
                  "another server of the authority, or sign without --timestamp",
    "no-certificate": "the timestamp server {url} sent its timestamp without the certificate that signed it ({f1}): "
                      "Windows could not validate the timestamp; use a timestamp server whose replies carry their "
                      "certificate, or sign without --timestamp",
    "bad-signature": "the timestamp in the signed {arch} release does not verify with its own certificate "
                     "\"{signer}\": its signature is not of its contents by that certificate's key; the reply was "
                     "changed on its way, or the server signs wrongly; try another server of the authority, or sign "
                     "without --timestamp",
    "expired": "the timestamp server {url} signed the timestamp with its certificate \"{signer}\", which had expired "
               "(on {f1}) at the timestamp's time, {f2}: " + REFUSED,
    "not-yet-valid": "the timestamp server {url} signed the timestamp with its certificate \"{signer}\", which was "
                     "not yet valid (from {f1}) at the timestamp's time, {f2}: " + REFUSED,
    "no-time-stamping": "the timestamp server {url} signed the timestamp with its certificate \"{signer}\", whose "
                        "extended key usage is {usages}, without Time Stamping: " + REFUSED,
}


def in_words(templates, fields, **named):
    """The message of FIELDS' first word in TEMPLATES, filled; nothing for a
    word that has none (a grant, a fine token)."""
    template = templates.get(fields[0])
    if template is None:
        return ""
    numbered = {f"f{at}": fields[at] if at < len(fields) else "" for at in range(1, 4)}
    return template.format_map({**numbered, **named})


def answer_in_words(fields, url, seconds, https_ca):
    """What the server at URL answered (ask's FIELDS), in words, when that
    answer is what made timestamping fail; nothing when it granted one."""
    field = lambda at: fields[at] if len(fields) > at else ""
    if fields[0] == "content" and field(1) == "text/html":
        fields = ["html"]
    # A refusal says why in its own words, or else by its failure bits.
    why = f', "{field(2)}"' if field(2) else (f", failure: {field(3)}" if field(3) else "")
    return in_words(ANSWERS, fields, url=url, seconds=seconds, why=why,
                    trusted=https_ca or "the system's CA certificates")


def token_in_words(verdict, url, arch, signer):
    """What is wrong with the timestamp in the signed ARCH release from URL
    (judge_token's VERDICT; SIGNER, its certificate's name), in words;
    nothing when it is fine."""
    usages = verdict[1] if len(verdict) > 1 and verdict[1] else "not given (none)"
    return in_words(TOKENS, verdict, url=url, arch=arch, signer=signer, usages=usages)
