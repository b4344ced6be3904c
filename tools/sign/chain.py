"""The path from the signing certificate to a root of --chain, for the
signing program: found as Windows finds it, through every certificate that
bears an issuer's name and holds the key that signed, verified by openssl as
Windows checks a code-signing path, and refused in words where Windows would
refuse it. Certificates are named as the messages name them, those of one
name told apart."""
import os
import re
import subprocess

import certificates as certs


def refuse(message):
    raise certs.Refused(message)


def openssl(arguments, log=None):
    """openssl's exit status; what it says into LOG (a file), or nowhere."""
    with open(log, "wb") if log else open(os.devnull, "wb") as out:
        return subprocess.run(arguments, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT).returncode


def certificates_of(path):
    try:
        return certs.read_certificates(path)
    except certs.Unreadable:
        refuse(f"{path} holds a certificate that cannot be read")


class Chain:
    def __init__(self, work, chain_file):
        self.work, self.file = work, chain_file
        # What tells apart certificates of one name, by fingerprint: known
        # once the path is planned.
        self.told = {}

    def named(self, certificate):
        """The subject, quoted, with what tells it apart from a certificate of
        the same name: "CN = CA" (serial 0A)."""
        told = self.told.get(certs.fingerprint(certificate))
        return f'"{certs.name(certificate)}"' + (f" ({told})" if told else "")

    def subjects(self, certificates, issuers=False):
        said = []
        for certificate in certificates:
            told = self.told.get(certs.fingerprint(certificate))
            if issuers:
                said.append(f'"{certs.name(certificate)}" ({told + ", " if told else ""}issued by '
                            f'"{certs.issuer_name(certificate)}")')
            else:
                said.append(f'"{certs.name(certificate)}"' + (f" ({told})" if told else ""))
        return ", ".join(said)

    def pem(self, name, certificates):
        path = os.path.join(self.work, name)
        certs.write(path, certificates)
        return path

    def verify(self, leaf, roots, untrusted, name):
        """Whether openssl takes a path from LEAF to a root of ROOTS (a file)
        through UNTRUSTED, as Windows checks a code-signing path, and its log."""
        log = os.path.join(self.work, name + ".log")
        command = ["openssl", "verify", "-no-CApath", "-no-CAstore", "-CAfile", roots]
        if untrusted:
            command += ["-untrusted", self.pem(name + "-untrusted.pem", untrusted)]
        # Policies are checked as Windows checks them (-policy_check).
        command += ["-policy_check", "-policy", "2.5.29.32.0", "-show_chain", "-nameopt", "RFC2253",
                    self.pem(name + "-leaf.pem", [leaf])]
        return openssl(command, log) == 0, log

    def built_path(self, leaf, roots, untrusted, name):
        """The path that openssl's own builder takes from LEAF to a root of
        ROOTS (a file), leaf first; None where it finds none. pkcs12 -chain
        hands back the very certificates it chose."""
        bundle = os.path.join(self.work, name + ".p12")
        command = ["openssl", "pkcs12", "-export", "-nokeys", "-chain", "-no-CApath", "-no-CAstore", "-CAfile", roots]
        if untrusted:
            command += ["-untrusted", self.pem(name + "-untrusted.pem", untrusted)]
        command += ["-in", self.pem(name + "-leaf.pem", [leaf]), "-passout", "pass:", "-out", bundle]
        out = os.path.join(self.work, name + "-path.pem")
        if openssl(command) != 0 or openssl(["openssl", "pkcs12", "-in", bundle, "-nokeys", "-passin", "pass:",
                                     "-out", out]) != 0:
            return None
        return certs.read_certificates(out)

    def plan(self, signer, carried):
        """The path from SIGNER to a root of --chain, through intermediates of
        --chain and of CARRIED (what the key's source puts into the signature
        anyway); refuses a path that does not reach a root, or that Windows
        would not take for code signing."""
        chain = self.file
        listed = certificates_of(chain)
        roots, intermediates = certs.split_roots(listed)
        if not roots:
            refuse(f"{chain} holds no root (a certificate that verifies with its own key); --chain needs the root of "
                   "the authority that issued the certificate, and the intermediates between")
        others = intermediates + carried
        roots_file = self.pem("roots.pem", roots)
        # Certificates of one name are told apart wherever they are named.
        self.told = certs.told_apart([signer] + roots + others)
        # Windows tries every certificate that bears an issuer's name and
        # holds the key that signed: each such path, best first, is offered to
        # openssl alone (its intermediates, the roots of --chain its only
        # anchors), and the first that openssl takes is the path, whatever
        # the order of --chain.
        candidates = certs.candidate_paths(signer, roots, others)
        path = None
        for number, candidate in enumerate(candidates):
            if self.verify(signer, roots_file, candidate[1:-1], f"candidate-{number}")[0]:
                path = candidate
                break
        if path is None:
            # Where no certificate holds the key that signed, openssl searches
            # the whole of --chain and the key's certificates, and its log says
            # where the path breaks; otherwise that of the best path does.
            if candidates:
                log, best = self.verify(signer, roots_file, candidates[0][1:-1], "best")[1], candidates[0]
            else:
                took, log = self.verify(signer, roots_file, others, "all")
                best = None
                if took:
                    path = self.built_path(signer, roots_file, others, "all")
                    if path is None:
                        refuse(f"openssl verified the certificate {self.named(signer)} but gave back no path; "
                               "report this")
            if path is None:
                self.chain_break(log, signer, best, listed, carried)
        found = certs.weak(path)
        if found:
            # Windows refuses MD5 in code-signing paths, and SHA-1 under
            # public roots; the root's own signature is checked by no one.
            weak, hashed = found
            refuse(f'the certificate "{certs.name(weak)}" (serial {certs.serial(weak)}) on the path of '
                   f"{self.named(signer)} is signed with {hashed}, which Windows refuses in code signing; use a "
                   "certificate (and intermediates) that the authority signed with SHA-256 or stronger")
        # Windows narrows the usage along the path: each authority that limits
        # its extended key usage must allow code signing.
        narrowed = certs.narrowed("codesigning", path[1:])
        if narrowed:
            _, authority, usages = narrowed
            refuse(f"the authority {self.named(authority)} on the path of {self.named(signer)} limits its extended key "
                   f"usage to {usages}, without Code Signing: Windows takes no code signature under it; use a "
                   "certificate that the authority issued for code signing")
        # Into the signature: the intermediates on the path, the root and the
        # certificates that the key's source carries anyway aside.
        fingerprint = certs.fingerprint
        with_key = {fingerprint(c) for c in carried}
        embedded = [c for c in path[1:-1] if fingerprint(c) not in with_key]
        # What --chain holds off the path (a cross-certificate, an expired
        # copy) is named, not dropped without a word; each once.
        seen = {fingerprint(c) for c in path[1:]}
        left_out = []
        for certificate in intermediates:
            if fingerprint(certificate) in seen:
                continue
            seen.add(fingerprint(certificate))
            left_out.append(certificate)
        return path, embedded, left_out, roots_file

    def chain_break(self, log, signer, best, listed, carried):
        """Refuses the certificate with why openssl found no path, from its
        LOG; BEST, when there is one, is the path it was offered; LISTED, the
        certificates of --chain, and CARRIED, those the key comes with."""
        chain = self.file
        with open(log, encoding="utf-8", errors="replace") as f:
            said = f.read().splitlines()
        broke = next((at for at, line in enumerate(said) if re.match(r"error \d+ at \d+ ", line)), None)
        code = depth = None
        lookup = ""
        if broke is not None:
            code, depth = (int(n) for n in re.match(r"error (\d+) at (\d+)", said[broke]).groups())
            lookup = re.sub(r"^error \d+ at \d+ depth lookup: *", "", said[broke])
        # Policies are checked as Windows checks them: an authority that
        # requires an explicit policy refuses a certificate under it that
        # names none it allows.
        if code == 43:
            refuse(f"the path of the certificate {self.named(signer)} to a root in {chain} breaks a policy constraint: "
                   f"an authority on it requires an explicit policy, and {self.named(signer)} names none that the path "
                   "allows; Windows refuses such a path; use a certificate that the authority issued under its policy")
        start = f"the certificate {self.named(signer)} does not chain to a root in {chain}: "
        mismatch = certs.mismatch(best) if best else None
        if code in (2, 20) and mismatch:
            child, issuer, wanted, borne = mismatch
            held = {certs.fingerprint(each) for each in listed}
            source = f"is in {chain}" if certs.fingerprint(issuer) in held else "comes with the key"
            named = f'"{certs.name(issuer)}" (serial {certs.serial(issuer)})'
            refuse(start + f"the certificate {named} {source}, but "
                   f"its key identifier, {borne}, is not the one that {self.named(child)} names for its issuer "
                   f"(authority key id {wanted}); Windows, as openssl, takes as the issuer only a certificate that "
                   f"bears that key identifier; add to --chain the authority's certificate that bears {wanted}, or "
                   f"have {self.named(child)} issued again under this one")
        # The certificate where the path broke, by its depth on the path
        # offered, or by the name openssl printed above the error.
        at = said[broke - 1] if broke else ""
        found = None
        if depth == 0:
            found = signer
        elif best is not None and depth is not None:
            found = best[depth] if depth < len(best) else None
        else:
            found = next((c for c in listed + carried + [signer] if c.subject.rfc4514_string() == at), None)
        subject = self.named(found) if found is not None else f'"{at}"'
        issuer = certs.issuer_name(found) if found is not None else "?"
        if code in (2, 20):
            refuse(start + f'the issuer of {subject}, "{issuer}", is in neither {chain} nor the certificates that come '
                   "with the key; add its certificate (PEM) to --chain")
        if code == 7 and best is None:
            # Where no certificate of the issuer's name holds the key that signed.
            refuse(start + f'no certificate named "{issuer}" in {chain} or among those that come with the key holds '
                   f"the key that signed {subject}; add to --chain the certificate of the authority's key that issued "
                   "it (PEM)")
        if code == 19:
            refuse(start + f"it leads to {subject}, a root that {chain} does not hold; give that root in --chain")
        if code is None:
            refuse(start + (said[0] if said else ""))
        refuse(start + f"{subject}: {lookup}")
