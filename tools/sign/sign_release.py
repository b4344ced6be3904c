"""Signs the release that tools/build-release.sh left in dist/ with SHA-256
Authenticode, through osslsigncode, and rebuilds the check kit around the
signed file. The signed files go to dist/signed/x86/tovaldrine.exe (and
dist/signed/x64/ with --x64); the unsigned ones are never written.

  tools/sign-release.sh --pkcs12 FILE --chain CA.pem [OPTIONS]
  tools/sign-release.sh --pkcs11-module LIB --key URI --cert CERT.pem --chain CA.pem [OPTIONS]

  --chain FILE          the certificate authority's certificates (PEM): the
                        roots the signature must verify against (those that
                        verify with their own key), and the intermediates
                        between them and the team's certificate that the key
                        does not come with; the intermediates of the path
                        openssl builds go into the signature
  --timestamp URL       an RFC 3161 timestamp server
  --timestamp-timeout SECONDS
                        how long to wait for it (default: 60)
  --tsa-chain FILE      the roots (PEM) the timestamp server's certificate
                        must chain to, through the certificates of its reply
                        alone (default: the system's CA certificates)
  --timestamp-https-ca FILE
                        for an https:// timestamp server: the CA
                        certificates (PEM) its TLS certificate must chain
                        to, when the system's do not hold them
  --password-env VAR    the key's password (or the token's PIN) is in $VAR
  --password-file FILE  ... or in the first line of FILE (a pipe too)
                        (neither: asked for on the terminal; an empty
                        password is an empty variable or line)
  --x64                 also sign the x86-64 twin
  --dist DIR            the release folder (default: dist)

Before signing, the release must match DIR/SHA256SUMS, the certificate must
be the key's own and chain to a root of --chain, and every authority on that
path must allow code signing. After, each signed file must verify against
those roots alone, with only the intermediates inside its signature, be
signed by the certificate that was checked, and have the unsigned file's
Authenticode digest. Only then do the signed files, the new SHA256SUMS and
the new kit replace, by renaming, anything in DIR; on any error nothing in
DIR changes. The password goes to osslsigncode as a file in a private
folder, removed on exit, never as an argument.
"""
import glob
import hashlib
import importlib
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [HERE, os.path.join(TOP, "tools")]

import install  # noqa: E402 (after the path it is found on)

# Debian's Python, which holds python3-cryptography and python3-asn1crypto,
# for the tools this starts in turn.
PYTHON = "/usr/bin/python3"
SYSTEM_ROOTS = "/etc/ssl/certs/ca-certificates.crt"
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Options that take a value, by their name on the command line.
VALUED = ("--pkcs12", "--pkcs11-module", "--key", "--cert", "--chain", "--timestamp", "--timestamp-timeout",
          "--tsa-chain", "--timestamp-https-ca", "--password-env", "--password-file", "--dist")


class Fatal(Exception):
    """Signing stops here: the one line that says why."""


class Stopped(Exception):
    """A signal stopped the run."""


def fail(message):
    raise Fatal(message)


def usage():
    for line in __doc__.splitlines():
        if line.strip().startswith("tools/sign-release.sh --"):
            print(line.strip(), file=sys.stderr)
    print("tools/sign-release.sh --help describes every option", file=sys.stderr)
    sys.exit(2)


class Options:
    def __init__(self, arguments):
        self.pkcs12 = self.module = self.key = self.cert = self.chain = self.timestamp = ""
        self.tsa_chain = self.https_ca = self.password_env = self.password_file = ""
        self.timestamp_timeout, self.x64, self.dist = "60", False, os.path.join(TOP, "dist")
        while arguments:
            option = arguments.pop(0)
            if option in ("--help", "-h"):
                print(__doc__.strip())
                sys.exit(0)
            if option == "--x64":
                self.x64 = True
                continue
            if option not in VALUED or not arguments:
                usage()
            self.take(option, arguments.pop(0))
        if self.pkcs12:
            if self.module or self.key or self.cert:
                fail("give either --pkcs12 or --pkcs11-module with --key and --cert, not both")
        elif not (self.module and self.key and self.cert):
            fail("no key: give --pkcs12 FILE, or --pkcs11-module LIB with --key URI and --cert FILE")
        if not self.chain:
            fail("no --chain: name the CA certificates (PEM) that the signature must verify against")
        if not re.fullmatch(r"[1-9][0-9]{0,4}", self.timestamp_timeout):
            fail(f"--timestamp-timeout takes a whole number of seconds, not {self.timestamp_timeout}")
        self.seconds = int(self.timestamp_timeout)

    def take(self, option, value):
        if option == "--key" and "pin-value" in value.lower():
            # A PIN written into the URI would show in messages and on
            # osslsigncode's command line, where every user can read it.
            fail("--key holds the token's PIN (pin-value; the URI is not shown, as it holds the PIN); give the "
                 "key's URI without it, and the PIN with --password-env or --password-file")
        if option == "--password-env" and not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", value):
            # A password given here by mistake must not reach any message.
            fail("--password-env takes the name of an environment variable (such as SIGNING_PASSWORD), and what "
                 "was given is not one (it is not shown: it may be the password); give the variable's name "
                 "without $")
        attribute = {"--pkcs11-module": "module", "--timestamp-https-ca": "https_ca"}.get(
            option, option[2:].replace("-", "_"))
        setattr(self, attribute, value)


def run(command, log=None, timeout=None):
    """COMMAND's exit status; its output into LOG (a file), or nowhere."""
    with open(log, "wb") if log else open(os.devnull, "wb") as out:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                              timeout=timeout).returncode


def read(path):
    with open(path, "rb") as f:
        return f.read()


def text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def reason(log):
    """The first line of osslsigncode's log that says something."""
    for line in text(log).splitlines():
        line = re.sub(r"^Failed(.)", r"\1", line)
        if line.strip() and line not in ("Failed", "Succeeded"):
            return line
    return ""


class Signing:
    def __init__(self, options):
        self.options = options
        self.osslsigncode = os.environ.get("OSSLSIGNCODE") or "osslsigncode"
        self.work = None
        self.usage = None

    # --- Before anything is made -----------------------------------------

    def offers(self, option):
        """Whether this osslsigncode takes OPTION, by its usage, read once."""
        if self.usage is None:
            self.usage = subprocess.run([self.osslsigncode, "--help"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
        return option.encode() in self.usage

    def prerequisites(self):
        o = self.options
        if not shutil.which(self.osslsigncode):
            fail("osslsigncode is not installed; install it with tools/install-deps.sh sign (Debian package "
                 "osslsigncode)")
        if not shutil.which("openssl"):
            fail("openssl is not installed; install the Debian package openssl")
        for module, package in (("cryptography.x509", "python3-cryptography"), ("asn1crypto.tsp", "python3-asn1crypto")):
            try:
                importlib.import_module(module)
            except ImportError:
                fail(f"python3 with {package[8:]} is not installed; install it with tools/install-deps.sh sign "
                     f"(Debian package {package})")
        # Only now: they need the parsers just checked for.
        self.c = importlib.import_module("certificates")
        self.t = importlib.import_module("timestamps")
        self.pfx = importlib.import_module("pfx")
        self.s = importlib.import_module("signatures")
        self.chain_module = importlib.import_module("chain")
        # A password file may be a pipe (<(...), /dev/stdin), read once.
        if o.password_file and not stat.S_ISFIFO(self.mode(o.password_file)) and \
                not stat.S_ISCHR(self.mode(o.password_file)):
            self.readable("the password file", o.password_file)
        if o.pkcs12:
            self.readable("the key file", o.pkcs12)
        else:
            self.readable("the PKCS#11 module", o.module)
            self.readable("the certificate file", o.cert)
        self.readable("the chain file", o.chain)
        if o.tsa_chain:
            self.readable("the timestamp server's chain file", o.tsa_chain)
        if o.https_ca:
            self.readable("the timestamp server's HTTPS CA file", o.https_ca)
        self.require_pem("--chain", o.chain)
        if not o.pkcs12:
            self.require_pem("--cert", o.cert)
        if o.tsa_chain:
            self.require_pem("--tsa-chain", o.tsa_chain)
        if o.https_ca:
            self.require_pem("--timestamp-https-ca", o.https_ca)
        # osslsigncode 2.9 takes the HTTPS server's CA; 2.5 trusts the system's alone.
        if o.https_ca and not self.offers("-HTTPS-CAfile"):
            fail("this osslsigncode cannot be given an HTTPS server's CA (-HTTPS-CAfile, osslsigncode 2.9); install "
                 "2.9 from bookworm-backports (tools/install-deps.sh sign), or use the server's http:// address")
        if o.password_env and o.password_env not in os.environ:
            fail(f"the environment variable {o.password_env} is not set; export it or give --password-file")

    @staticmethod
    def mode(path):
        try:
            return os.stat(path).st_mode
        except OSError:
            return 0

    @staticmethod
    def readable(what, path):
        if not os.path.exists(path):
            fail(f"{what} {path} does not exist; check the path")
        if not os.path.isfile(path) or not os.access(path, os.R_OK):
            fail(f"{what} {path} cannot be read; check its permissions")

    def require_pem(self, option, path):
        """Refuses PATH unless it holds certificates in PEM (trusted ones too,
        as openssl x509 -trustout writes them); a DER certificate or a PKCS#7
        bundle, as Windows exports them (.cer, .p7b), is refused with the
        command that converts it."""
        data = read(path)
        quoted, pem = shlex.quote(path), shlex.quote(path + ".pem")
        if re.search(rb"-----BEGIN (TRUSTED )?CERTIFICATE-----", data):
            return
        if b"-----BEGIN PKCS7-----" in data:
            fail(f"{path} is a PKCS#7 bundle; {option} needs PEM certificates: convert it with: openssl pkcs7 "
                 f"-print_certs -in {quoted} -out {pem}")
        if self.c.is_der_certificate(data):
            fail(f"{path} is a DER certificate (as Windows exports a .cer); {option} needs PEM certificates: "
                 f"convert it with: openssl x509 -inform der -in {quoted} -out {pem}")
        if self.s.is_der_pkcs7(data):
            fail(f"{path} is a PKCS#7 bundle in DER (as Windows exports a .p7b); {option} needs PEM certificates: "
                 f"convert it with: openssl pkcs7 -inform der -print_certs -in {quoted} -out {pem}")
        fail(f"{path} holds no PEM certificate (-----BEGIN CERTIFICATE-----); {option} needs the certificates in PEM")

    def release(self):
        """The release's files as built, checked against DIR/SHA256SUMS."""
        dist = self.options.dist
        sums = os.path.join(dist, "SHA256SUMS")
        if not os.path.isfile(sums):
            fail(f"no {sums}; build the release first with tools/build-release.sh")
        listed = {}
        for line in text(sums).splitlines():
            fields = line.split()
            if len(fields) == 2:
                listed.setdefault(fields[1].lstrip("*"), fields[0])
        for arch in self.arches:
            name = f"{arch}/tovaldrine.exe"
            path = os.path.join(dist, name)
            if name not in listed:
                fail(f"{sums} does not list {name}; rebuild with tools/build-release.sh")
            if not os.path.isfile(path):
                fail(f"no {path}; build it with tools/build-release.sh")
            if hashlib.sha256(read(path)).hexdigest() != listed[name]:
                fail(f"{path} is not the file that was built (its SHA-256 differs from SHA256SUMS); rebuild with "
                     "tools/build-release.sh")
        for part in KIT_PARTS:
            if not os.path.exists(os.path.join(TOP, part)):
                fail(f"no {part} for the check kit; run tools/build-release.sh first")

    # --- The password ----------------------------------------------------

    def secret(self):
        """The password or PIN, from its one source, as one line; written for
        osslsigncode to a file of mode 600, which only it reads: it would
        otherwise read past the first line."""
        o = self.options
        if o.password_file:
            try:
                data = read(o.password_file)
            except OSError:
                fail(f"the password file {o.password_file} cannot be read")
            try:
                password = self.c.password(data)
            except self.c.NotText:
                fail(f"the password file {o.password_file} is neither UTF-8 nor UTF-16 text (with its byte order "
                     "mark); save it as UTF-8")
        elif o.password_env:
            password = os.environ[o.password_env]
            if "\n" in password or "\r" in password:
                fail(f"the environment variable {o.password_env} holds a line break; a password or PIN is one line "
                     f"(set it with read -rs {o.password_env})")
        else:
            password = self.prompt()
        self.password = password
        self.secret_file = os.path.join(self.work, "password")
        try:
            descriptor = os.open(self.secret_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(descriptor, "wb") as f:
                f.write(password.encode() + b"\n")
        except OSError:
            fail(f"cannot write the password's file in {self.work}")

    @staticmethod
    def prompt():
        try:
            terminal = open("/dev/tty", "r+b", buffering=0)
        except OSError:
            fail("no password: give --password-env VAR or --password-file FILE, or run it from a terminal")
        import termios
        with terminal:
            descriptor = terminal.fileno()
            saved = termios.tcgetattr(descriptor)
            quiet = termios.tcgetattr(descriptor)
            quiet[3] &= ~termios.ECHO
            # Quiet first: what is typed after the prompt must not be flushed.
            termios.tcsetattr(descriptor, termios.TCSAFLUSH, quiet)
            try:
                terminal.write(b"password or PIN of the signing key: ")
                line = b""
                while not line.endswith(b"\n"):
                    byte = terminal.read(1)
                    if not byte:
                        fail("no password given")
                    line += byte
            finally:
                termios.tcsetattr(descriptor, termios.TCSAFLUSH, saved)
                terminal.write(b"\n")
        return line[:-1].decode(errors="replace").rstrip("\r")

    # --- The key and its certificate -------------------------------------

    def from_pkcs12(self):
        path = self.options.pkcs12
        data = read(path)
        try:
            pfx = self.pfx.load(data)
        except self.pfx.Unreadable as error:
            fail(f"{path} cannot be read as a PKCS#12 file: {error}")
        if not self.pfx.has_mac(pfx):
            fail(f"{path} has no integrity MAC, so nothing shows that it is the file that was exported (cryptography "
                 "reads no such file); export the key and its certificate again with a password, which adds one")
        if not self.pfx.mac_holds(pfx, self.password):
            fail(f"wrong password for {path}; check the password (or the variable or file that holds it)")
        try:
            signer, carried = self.c.from_pkcs12(data, self.password)
        except self.c.NotTheKeys as error:
            if error.what == "no-key":
                fail(f"{path} holds no key; export the key with its certificate")
            if error.what == "no-certificate":
                fail(f"{path} holds no certificate of its key; export the key with its certificate")
            expired, renewal = error.certificates
            fail(f'{path} lists the key\'s certificate "{self.c.name(expired)}" (expired on '
                 f'{self.c.printed(self.c.validity(expired)[1])}) before its renewal "{self.c.name(renewal)}" '
                 f"(serial {self.c.serial(renewal)}), and osslsigncode signs with the first; export the key with the "
                 "renewed certificate alone into a PKCS#12 file of its own, and sign with that")
        except ValueError as error:
            fail(f"{path} cannot be read as a PKCS#12 file: {error}")
        # osslsigncode signs with the first key of the file, whichever
        # certificate is named: a file with two keys (a renewal exported with
        # the old one) is refused rather than guessed at.
        keys = self.pfx.key_count(pfx, self.password)
        if keys > 1:
            fail(f"{path} holds {keys} keys, and osslsigncode would sign with the first whatever the certificate; it "
                 f"holds the certificates {self.chain.subjects([signer] + carried)}; export the key to sign with and its "
                 "certificate alone into a file of their own")
        return signer, carried

    def from_cert(self):
        path = self.options.cert
        try:
            signer, carried = self.c.leaf(self.c.read_certificates(path))
        except self.c.Unreadable:
            fail(f"{path} holds a certificate that cannot be read; give the signing certificate (PEM) with --cert")
        except self.c.NoLeaf as error:
            if error.leaves:
                fail(f"{path} holds more than one certificate that is no authority's: {self.chain.subjects(error.leaves)}; "
                     "give the certificate of the token's key alone, with its intermediates")
            fail(f"{path} holds only authorities' certificates; give with --cert the team's certificate, the one of "
                 "the token's key")
        return signer, carried

    # --- The path to a root ----------------------------------------------

    # --- The timestamp ---------------------------------------------------

    def timestamp_roots(self):
        """The roots of --tsa-chain, as a file, and its other certificates."""
        o = self.options
        if not o.tsa_chain:
            return SYSTEM_ROOTS, []
        listed = self.chain_module.certificates_of(o.tsa_chain)
        roots, others = self.c.split_roots(listed)
        if not roots:
            fail(f"{o.tsa_chain} holds no root (a certificate that verifies with its own key); --tsa-chain needs the "
                 "root of the timestamp server's authority")
        return self.chain.pem("tsa-roots.pem", roots), others

    def timestamp_answer(self):
        """What the timestamp server answers to a request of this program's
        own, in words, when the answer is what made timestamping fail;
        nothing when it grants a timestamp. Decided from the HTTP status, the
        content type and the parsed reply, never from osslsigncode's words,
        which differ by version."""
        o = self.options
        url, seconds = o.timestamp, o.seconds

        def late(*_):
            raise TimeoutError()
        # The request as a whole gets the time the signing did.
        previous = signal.signal(signal.SIGALRM, late)
        signal.alarm(seconds + 5)
        try:
            fields = self.t.ask(url, seconds, o.https_ca or None)
        except TimeoutError:
            fields = ["silent"]
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)
        return self.t.answer_in_words(fields, url, seconds, o.https_ca)

    def check_timestamp(self, signed, arch):
        """Refuses the timestamp in SIGNED (the signature's SignedData) unless
        Windows would validate it with the certificates of the server's reply
        and the roots of --tsa-chain (or the system's): an intermediate that
        only --tsa-chain holds is missing there once the signing certificate
        expires."""
        o = self.options
        url = o.timestamp
        verdict, carried, certificate = self.t.judge_token(signed)
        if verdict[0] == "none":
            fail(self.timestamp_answer() or f"the signed {arch} release carries no timestamp, though the timestamp "
                 f"server {url} grants one when asked: osslsigncode signed without it; sign again, or sign without "
                 "--timestamp")
        signer = self.c.name(self.c.from_asn1(certificate)) if certificate is not None else ""
        wrong = self.t.token_in_words(verdict, url, arch, signer)
        if wrong:
            fail(wrong)
        server = self.c.from_asn1(certificate)
        reply = [self.c.from_asn1(c) for c in carried]
        others = [c for c in reply if self.c.fingerprint(c) != self.c.fingerprint(server)]
        path = self.chain.built_path(server, self.tsa_roots, others, "tsa")
        if path is None:
            against = o.tsa_chain or "the system's CA certificates"
            if o.tsa_chain:
                # A path only through --tsa-chain's intermediates: those the
                # reply lacks.
                through = self.chain.built_path(server, self.tsa_roots, others + self.tsa_others, "tsa-chain")
                held = {self.c.fingerprint(c) for c in reply}
                lacking = [c for c in through or [] if not self.c.is_root(c) and self.c.fingerprint(c) not in held]
                if lacking:
                    names = " ".join(f'"{self.c.name(c)}"' for c in lacking)
                    fail(f"the timestamp server's reply lacks the certificate {names} of {o.tsa_chain}, on the "
                         f'path from its own "{self.c.name(server)}" to the root: a Windows machine without it could '
                         "not validate the timestamp once the signing certificate expires, and --tsa-chain cannot add "
                         "it to the file; use a timestamp server whose replies carry their intermediates")
            fail(f"the timestamp in the signed {arch} release does not verify against {against} with the "
                 "certificates of the server's reply alone; give the timestamp server's root with --tsa-chain")
        # An authority on the timestamp's path that limits its extended key
        # usage must allow time stamping.
        narrowed = self.c.narrowed("timestamping", path[1:])
        if narrowed:
            _, authority, usages = narrowed
            fail(f'the authority "{self.c.name(authority)}" on the path of the timestamp server\'s certificate '
                 f'"{self.c.name(server)}" limits its extended key usage to {usages}, without Time Stamping: Windows '
                 "takes no timestamp under it; use another timestamp server")

    # --- Signing ---------------------------------------------------------

    def sign(self, arch, key_options):
        o = self.options
        unsigned = os.path.join(o.dist, arch, "tovaldrine.exe")
        signed = os.path.join(self.work, "signed", arch, "tovaldrine.exe")
        os.makedirs(os.path.dirname(signed))
        command = [self.osslsigncode, "sign"] + key_options + ["-readpass", self.secret_file, "-h", "sha256"]
        if o.timestamp:
            command += ["-ts", o.timestamp]
            if o.https_ca:
                command += ["-HTTPS-CAfile", o.https_ca]
        log = os.path.join(self.work, "sign.log")
        try:
            # The timestamp server gets a bounded time: osslsigncode itself
            # would wait for ever on one that takes the connection and never
            # answers.
            status = run(command + ["-in", unsigned, "-out", signed], log, o.seconds if o.timestamp else None)
        except subprocess.TimeoutExpired:
            fail(f"the timestamp server {o.timestamp} did not answer within {o.seconds} s; check the URL and the "
                 "network, or sign without --timestamp")
        if status != 0:
            self.signing_failed(log)
        return unsigned, signed

    def signing_failed(self, log):
        o = self.options
        # Whether the timestamp server's answer made signing fail is asked of
        # the server itself, once, as osslsigncode asked it.
        answer = self.timestamp_answer() if o.timestamp else ""
        if answer:
            fail(answer)
        if o.pkcs12:
            fail(f"osslsigncode could not sign with {o.pkcs12}: {reason(log)}; check that it holds the key with its "
                 "certificate")
        # From OpenSSL's error codes, not words: a key's label may hold any
        # word. The PKCS#11 module's refusal of the PIN comes as the reason
        # CKR_PIN_INCORRECT ... CKR_PIN_LOCKED (0xA0-0xA4), an object that is
        # not there as the engine's 0x65, a key of another certificate as
        # X509's key values mismatch.
        said = text(log)
        if re.search(r":error:[0-9A-F]{2}0000A[0-4]:", said):
            fail(f"the token refused the PIN for {o.key}; check the PIN (or the variable or file that holds it)")
        if re.search(r":error:[0-9A-F]{2}000065:", said):
            fail(f"found no key at {o.key} through {o.module}: no token of that label, or no private key of that "
                 "label or id on it; check --key against pkcs11-tool --list-objects (docs/signing.md)")
        if re.search(r":error:05800074:", said):
            fail(f'the token\'s key {o.key} is not the key of the certificate "{self.c.name(self.signer)}" in --cert '
                 f"{o.cert}; give with --cert the certificate of that key (or with --key the key of that certificate)")
        fail(f"the token's key {o.key} could not sign: {reason(log)}; check --pkcs11-module and --key")

    def check_signed(self, arch, unsigned, signed, roots_file):
        """Refuses SIGNED unless its signature verifies against the roots of
        --chain with the certificates in it alone, is by the certificate that
        was checked, covers the unsigned file's bytes and, with --timestamp,
        carries a timestamp that Windows would take."""
        o = self.options
        extracted = os.path.join(self.work, "signature.pem")
        if os.path.exists(extracted):
            os.remove(extracted)
        if run([self.osslsigncode, "extract-signature", "-pem", "-in", signed, "-out", extracted]) != 0:
            fail(f"the signed {arch} release carries no signature that can be read; report this")
        signature = self.s.read_signature(extracted)
        if o.timestamp:
            self.check_timestamp(signature, arch)
        inside = [self.c.from_asn1(c.chosen) for c in signature["certificates"] or [] if c.name == "certificate"]
        took, log = self.chain.verify(self.signer, roots_file, [c for c in inside if self.c.fingerprint(c) !=
                                                          self.c.fingerprint(self.signer)], "signed")
        command = [self.osslsigncode, "verify", "-CAfile", roots_file]
        if o.tsa_chain:
            command += ["-TSA-CAfile", self.tsa_roots]
        # osslsigncode 2.9 (not 2.5) fetches the revocation lists that
        # certificates name; the check is of the chain and the digest, and
        # needs no network.
        if self.ignore_crl:
            command.append("-ignore-crl")
        if not took or run(command + ["-in", signed], os.path.join(self.work, "verify.log")) != 0:
            said = [line for line in text(log).splitlines() if re.match(r"error \d+ at \d+ ", line)]
            why = re.sub(r"^error \d+ at \d+ depth lookup: *", "", said[0]) if said else \
                reason(os.path.join(self.work, "verify.log"))
            fail(f"the signed {arch} release does not verify against the roots of {o.chain} with the certificates in "
                 f"its signature alone ({why}); check --chain and the certificates that come with the key")
        # The signer in the signature is the certificate checked and named.
        by = signature["signer_infos"][0]["sid"]
        serial = by.chosen["serial_number"].native if by.name == "issuer_and_serial_number" else None
        if serial != self.signer.serial_number:
            shown = "?" if serial is None else self.c.serial_number(serial)
            fail(f"the signed {arch} release is signed by the certificate with serial {shown}, not by "
                 f'"{self.c.name(self.signer)}" (serial {self.c.serial(self.signer)}) that was checked; report this')
        # The digest in the signature, the signed file's and the unsigned
        # file's must be one: the signature covers exactly the bytes built.
        authenticode = importlib.import_module("authenticode")
        in_signature = self.s.indirect_digest(signature).hex()
        of_signed = authenticode.digest(read(signed), signed=True)
        of_unsigned = authenticode.digest(read(unsigned))
        if not (in_signature == of_unsigned == of_signed):
            fail(f"the signed {arch} release's Authenticode digest ({in_signature}, {of_signed}) is not the unsigned "
                 f"one's ({of_unsigned}); report this")
        return of_unsigned

    # --- The whole run ---------------------------------------------------

    def writable(self):
        """Where the signed files go: DIR itself, and the folders they
        replace, must be writable, checked before anything is signed, so that
        a folder owned by root from an earlier sudo run is named now rather
        than found half-way."""
        dist = self.options.dist
        for folder in (dist, os.path.join(dist, "signed"), os.path.join(dist, "check")):
            if not os.path.lexists(folder):
                continue
            below = [folder] if folder == dist else \
                [folder] + [os.path.join(root, name) for root, names, _ in os.walk(folder) for name in sorted(names)]
            for path in below:
                if os.path.isdir(path) and not os.access(path, os.W_OK):
                    status = os.stat(path)
                    owner = self.user(status.st_uid)
                    me = self.user(os.getuid())
                    fail(f"cannot write into {path} (owned by {owner}, mode {stat.filemode(status.st_mode)}): signing "
                         f"replaces {folder}; give it back to {me} (sudo chown -R {me} {shlex.quote(folder)}) and sign "
                         "again")

    @staticmethod
    def user(uid):
        import pwd
        try:
            return pwd.getpwuid(uid).pw_name
        except KeyError:
            return str(uid)

    def main(self):
        self.prerequisites()
        try:
            return self.sign_release()
        except self.c.Refused as refusal:
            # A certificate or a path that Windows would refuse, in its words.
            raise Fatal(str(refusal)) from None

    def sign_release(self):
        o = self.options
        # What a run stopped half-way through the replacement left, put back first.
        try:
            install.recover(o.dist)
        except install.Refused as refusal:
            print(f"sign-release: {refusal}", file=sys.stderr)
            return 1
        self.arches = ["x86"] + (["x64"] if o.x64 else [])
        self.release()
        # Everything is made in a private folder and moved into place at the end.
        os.umask(0o077)
        temporary = os.environ.get("TMPDIR") or "/tmp"
        try:
            self.work = tempfile.mkdtemp(prefix="sign-release.", dir=temporary)
        except OSError:
            fail(f"cannot make a temporary folder in {temporary}; check that it exists, can be written and has space, "
                 "or give TMPDIR another folder")
        self.chain = self.chain_module.Chain(self.work, o.chain)
        self.secret()
        # The signing certificate, checked before anything is signed, and the
        # certificates that the key comes with, which go into the signature
        # as they are. The certificate is the one of the key itself, never
        # the first one listed: the one checked and named is the one that
        # signs.
        if o.pkcs12:
            self.signer, carried = self.from_pkcs12()
            key_options = ["-pkcs12", o.pkcs12]
        else:
            self.signer, carried = self.from_cert()
            # The team's certificate first, as osslsigncode takes it, whatever
            # order the file has (a .p7b converted to PEM often lists the root
            # first).
            key_options = ["-pkcs11module", o.module, "-key", o.key, "-certs",
                           self.chain.pem("cert.pem", [self.signer] + carried)]
        self.c.check_signer(self.signer)
        path, embedded, left_out, roots_file = self.chain.plan(self.signer, carried)
        if embedded:
            key_options += ["-ac", self.chain.pem("embed.pem", embedded)]
        # What goes into the signature, said before it is made.
        carries = f"into the signature: {self.chain.named(self.signer)}"
        if carried:
            carries += f", with the key {self.chain.subjects(carried)}"
        if embedded:
            carries += f", from {o.chain} {self.chain.subjects(embedded)}"
        carries += f"; it chains to the root {self.chain.named(path[-1])} of {o.chain}"
        if left_out:
            carries += f"; not on that path, so left out: {self.chain.subjects(left_out, issuers=True)}"
        # The timestamp is held to the roots of --tsa-chain alone, as the
        # signature to those of --chain: its intermediates must come in the
        # server's reply.
        self.tsa_roots, self.tsa_others = self.timestamp_roots() if o.timestamp or o.tsa_chain else (None, [])
        self.ignore_crl = self.offers("-ignore-crl")
        self.writable()
        lines = []
        for arch in self.arches:
            unsigned, signed = self.sign(arch, key_options)
            digest = self.check_signed(arch, unsigned, signed, roots_file)
            lines.append(f"{arch}: signed by {self.c.name(self.signer)}; Authenticode SHA-256 {digest}, the unsigned "
                         "release's")
        self.new_sums()
        self.kit()
        had_x64 = os.path.lexists(os.path.join(o.dist, "signed", "x64"))
        # A signal now would stop the renames half-way: it waits until they
        # are done (or undone), and then takes its usual course.
        signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
        try:
            install.put(self.work, o.dist)
        except install.Refused as refusal:
            print(f"sign-release: {refusal}", file=sys.stderr)
            return 1
        finally:
            signal.pthread_sigmask(signal.SIG_UNBLOCK, SIGNALS)
        # A signed twin of an earlier run does not outlive a run without
        # --x64: the release then has none, which is said rather than done
        # silently.
        if not o.x64 and had_x64:
            lines.append("x64: no signed twin now: the one signed before was removed with the earlier signed files, as "
                         "--x64 was not given; sign with --x64 to ship one")
        print("\n".join([carries] + lines))
        names = sorted(os.path.relpath(p, o.dist) for p in glob.glob(os.path.join(o.dist, "signed", "*", "tovaldrine.exe")))
        print(f"signed: {''.join(n + ' ' for n in names)}in {o.dist}; listed in {o.dist}/SHA256SUMS; the kit in "
              f"{o.dist}/check")
        return 0

    def new_sums(self):
        """The new SHA256SUMS: the unsigned release as built, and the signed files."""
        kept = [line for line in text(os.path.join(self.options.dist, "SHA256SUMS")).splitlines(keepends=True)
                if not re.match(r"[0-9a-f]+ +\*?signed/", line)]
        for arch in sorted(os.listdir(os.path.join(self.work, "signed"))):
            name = f"signed/{arch}/tovaldrine.exe"
            kept.append(f"{hashlib.sha256(read(os.path.join(self.work, name))).hexdigest()}  {name}\n")
            os.chmod(os.path.join(self.work, name), 0o755)
        sums = os.path.join(self.work, "SHA256SUMS")
        with open(sums, "w") as f:
            f.write("".join(kept))
        os.chmod(sums, 0o644)

    def kit(self):
        """The kit around the signed release, with the kit's own tools as
        built, and the version the release was built as (BUILDINFO), whatever
        the tree is now."""
        version = ""
        try:
            for line in text(os.path.join(self.options.dist, "BUILDINFO")).splitlines():
                if line.startswith("version: "):
                    version = line[len("version: "):]
                    break
        except OSError:
            pass
        log = os.path.join(self.work, "kit.log")
        command = [PYTHON, os.path.join(TOP, "kit/make_kit.py"), "--out", os.path.join(self.work, "check")]
        if version:
            command += ["--version", version]
        command += ["--release", os.path.join(self.work, "signed/x86/tovaldrine.exe"),
                    "--sums", os.path.join(self.work, "SHA256SUMS"), "--sums-name", "signed/x86/tovaldrine.exe",
                    "--check", os.path.join(TOP, KIT_PARTS[0]), "--game", os.path.join(TOP, KIT_PARTS[1]),
                    "--expectation", os.path.join(TOP, KIT_PARTS[2])]
        if run(command, log) != 0:
            said = text(log).splitlines()
            fail(f"the check kit could not be made: {said[-1] if said else ''}")
        for folder in ("check", "signed"):
            for root, folders, files in os.walk(os.path.join(self.work, folder)):
                for name in folders:
                    os.chmod(os.path.join(root, name), 0o755)
                for name in files:
                    path = os.path.join(root, name)
                    os.chmod(path, 0o755 if os.stat(path).st_mode & 0o100 else 0o644)
            os.chmod(os.path.join(self.work, folder), 0o755)

    # --- Ending ----------------------------------------------------------

    def refusal(self, message):
        """The one line of a refusal: a full disk makes each step fail in its
        own words, or in none, and is named as what it is, wherever it
        struck."""
        if self.work and os.path.isdir(self.work):
            probe = os.path.join(self.work, "space")
            try:
                with open(probe, "wb") as f:
                    f.write(bytes(65536))
                    f.flush()
                    os.fsync(f.fileno())
            except OSError:
                return (f"the disk of the temporary folder {self.work} is full; free some space on it, or give TMPDIR "
                        f"a folder on another disk, and sign again; nothing in {self.options.dist} changed")
            finally:
                try:
                    os.remove(probe)
                except OSError:
                    pass
        return message

    def stopped(self):
        """What a signal leaves: the release as it was, or wholly replaced."""
        replaced = False
        if self.work:
            sums = os.path.join(self.work, "SHA256SUMS")
            try:
                replaced = os.path.getsize(sums) > 0 and read(sums) == read(os.path.join(self.options.dist, "SHA256SUMS"))
            except OSError:
                pass
        if replaced:
            return (f"stopped by a signal after the signed files replaced those in {self.options.dist}; it holds the "
                    "newly signed release whole")
        return f"stopped by a signal; nothing in {self.options.dist} changed"


# The check kit's parts that the release's build made, under the top.
KIT_PARTS = ("build/release-x86/kit/check.exe", "build/release-x86/kit/game/hl.exe",
             "build/release-host/kit/expectation/expected_parameters")


def interrupted(number, _frame):
    raise Stopped(number)


def main(arguments):
    signing = None
    for number in SIGNALS:
        signal.signal(number, interrupted)
    try:
        signing = Signing(Options(list(arguments)))
        return signing.main()
    except Fatal as fatal:
        print(f"sign-release: {signing.refusal(str(fatal)) if signing else fatal}", file=sys.stderr)
        return 1
    except Stopped:
        print(f"sign-release: {signing.stopped() if signing else 'stopped by a signal'}", file=sys.stderr)
        return 130
    except OSError as error:
        # What no step foresaw: a full disk above all, named as such.
        said = f"{error.strerror or error}{': ' + str(error.filename) if error.filename else ''}"
        print(f"sign-release: {signing.refusal(said) if signing else said}", file=sys.stderr)
        return 1
    except Exception as error:  # one line, as every refusal, never a trace
        said = f"unexpected {type(error).__name__} ({error}); report this"
        print(f"sign-release: {signing.refusal(said) if signing else said}", file=sys.stderr)
        return 1
    finally:
        if signing and signing.work:
            shutil.rmtree(signing.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
