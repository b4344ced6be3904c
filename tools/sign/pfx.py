"""PKCS#12 files read as what they hold, for the signing program: whether
the file bears its integrity MAC, whether the password opens it, and how
many keys it holds. cryptography reads the key and its certificates; it
tells neither a wrong password nor a missing MAC from a damaged file, nor
counts a second key, which OpenSSL (and so osslsigncode) would sign with
first."""
import hashlib
import hmac

from asn1crypto import pkcs12
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC


class Unreadable(Exception):
    """The bytes are no PKCS#12 file."""


KEY_BAGS = ("key_bag", "pkcs8_shrouded_key_bag")


def load(data):
    try:
        pfx = pkcs12.Pfx.load(data, strict=True)
        pfx["auth_safe"]["content_type"].native
        pfx.authenticated_safe  # parses every part
        return pfx
    except (ValueError, TypeError, KeyError) as error:
        raise Unreadable(str(error) or type(error).__name__)


def has_mac(pfx):
    return bool(pfx["mac_data"].native) if "mac_data" in pfx else False


def derive(secret, salt, purpose, iterations, size, name):
    """RFC 7292's key derivation (appendix B.2), by which a PKCS#12 file's MAC
    key and its older ciphers' keys come from the password."""
    block = hashlib.new(name).block_size

    def fill(data):
        # DATA repeated to a whole number of blocks (none when empty).
        size = block * -(-len(data) // block)
        return (data * (size // len(data) + 1))[:size] if data else b""
    diversifier = bytes([purpose]) * block
    material = fill(salt) + fill(secret)
    out = b""
    while len(out) < size:
        digest = hashlib.new(name, diversifier + material).digest()
        for _ in range(iterations - 1):
            digest = hashlib.new(name, digest).digest()
        out += digest
        addend = int.from_bytes((digest * (block // len(digest) + 1))[:block], "big") + 1
        material = b"".join(
            ((int.from_bytes(material[at:at + block], "big") + addend) % (1 << (8 * block))).to_bytes(block, "big")
            for at in range(0, len(material), block))
    return out[:size]


def secrets(password):
    """The password as PKCS#12 writes it: UTF-16 big-endian with a final zero
    (as OpenSSL 3 and Windows do), then each byte widened, as older OpenSSL
    wrote a password outside ASCII; an empty password may be either empty or
    the final zero alone."""
    forms = [password.encode("utf-16-be") + b"\0\0"]
    widened = b"".join(b"\0" + bytes([byte]) for byte in password.encode()) + b"\0\0"
    if widened not in forms:
        forms.append(widened)
    if not password:
        forms.append(b"")
    return forms


def mac_holds(pfx, password):
    """Whether PASSWORD's MAC is the file's: a wrong password gives another.
    A MAC of a kind this does not compute counts as holding: cryptography,
    which reads the file next, then judges the password."""
    mac_data = pfx["mac_data"]
    name = mac_data["mac"]["digest_algorithm"]["algorithm"].native
    if name not in hashlib.algorithms_available:
        return True
    wanted = mac_data["mac"]["digest"].native
    salt, iterations = mac_data["mac_salt"].native, mac_data["iterations"].native
    signed = pfx["auth_safe"]["content"].native
    size = hashlib.new(name).digest_size
    return any(hmac.compare_digest(hmac.new(derive(secret, salt, 3, iterations, size, name), signed, name).digest(), wanted)
               for secret in secrets(password))


def decrypted(part, password):
    """The SafeContents of an encrypted part, where its cipher is PBES2 with
    AES or 3DES (OpenSSL 3's and Windows' exports); None for older ciphers
    (RC2), which such files use for their certificates alone."""
    algorithm = part["content"]["encrypted_content_info"]["content_encryption_algorithm"]
    if algorithm["algorithm"].native != "pbes2":
        return None
    kdf = algorithm["parameters"]["key_derivation_func"]["parameters"]
    scheme = algorithm["parameters"]["encryption_scheme"]
    cipher = {"aes128_cbc": algorithms.AES, "aes192_cbc": algorithms.AES, "aes256_cbc": algorithms.AES,
              "tripledes_3key": algorithms.TripleDES}.get(scheme["algorithm"].native)
    if cipher is None:
        return None
    prf = {"sha1": hashes.SHA1, "sha224": hashes.SHA224, "sha256": hashes.SHA256, "sha384": hashes.SHA384,
           "sha512": hashes.SHA512}.get(kdf["prf"]["algorithm"].native)
    if prf is None:
        return None
    key = PBKDF2HMAC(prf(), scheme.key_length, kdf["salt"].native, kdf["iteration_count"].native) \
        .derive(password.encode())
    data = part["content"]["encrypted_content_info"]["encrypted_content"].native
    decryptor = Cipher(cipher(key), modes.CBC(scheme["parameters"].native)).decryptor()
    plain = decryptor.update(data) + decryptor.finalize()
    plain = plain[:-plain[-1]] if plain and 0 < plain[-1] <= 16 else plain
    try:
        return pkcs12.SafeContents.load(plain, strict=True)
    except ValueError:
        return None


def key_count(pfx, password):
    count = 0
    for part in pfx.authenticated_safe:
        kind = part["content_type"].native
        if kind == "data":
            contents = pkcs12.SafeContents.load(part["content"].native)
        elif kind == "encrypted_data":
            contents = decrypted(part, password)
        else:
            contents = None
        for bag in contents or []:
            if bag["bag_id"].native in KEY_BAGS:
                count += 1
    return count

