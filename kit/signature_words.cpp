#include "kit/signature_words.h"

#include <cstdio>

namespace {

// WinVerifyTrust's codes, as winerror.h has them; written here so that the
// words build on any host.
constexpr unsigned long kProviderUnknown = 0x800B0001;     // TRUST_E_PROVIDER_UNKNOWN
constexpr unsigned long kActionUnknown = 0x800B0002;       // TRUST_E_ACTION_UNKNOWN
constexpr unsigned long kSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr unsigned long kNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE

std::string Hex(unsigned long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", code & 0xFFFFFFFFul);
  return text;
}

// A Win32 error, bare or as an HRESULT (FACILITY_WIN32): the file itself
// could not be opened or read.
bool FileError(unsigned long code) { return code < 0x10000 || (code & 0xFFFF0000ul) == 0x80070000; }

unsigned long Win32Code(unsigned long code) { return code < 0x10000 ? code : code & 0xFFFF; }

// The reasons a team is likely to meet, in words; "" for any other.
std::string Why(unsigned long code) {
  switch (code) {
    case 0x800B0109:  // CERT_E_UNTRUSTEDROOT
      return "its root certificate is not trusted on this machine";
    case 0x800B010A:  // CERT_E_CHAINING
      return "its certificate chain cannot be built to a trusted root";
    case 0x800B0101:  // CERT_E_EXPIRED
      return "its certificate has expired and the signature has no timestamp";
    case 0x800B0110:  // CERT_E_WRONG_USAGE
      return "its certificate is not for code signing";
    case 0x80096010:  // TRUST_E_BAD_DIGEST
      return "the file was changed after it was signed";
    case 0x800B0111:  // TRUST_E_EXPLICIT_DISTRUST
      return "its certificate is marked as not trusted";
    case 0x800B010C:  // CERT_E_REVOKED
      return "its certificate was revoked";
    default:
      break;
  }
  // CRYPT_E_ASN1_* and CRYPT_E_* of the message: the signature's bytes.
  if ((code & 0xFFFFFF00ul) == 0x80093100 || (code & 0xFFFFFF00ul) == 0x80092000) {
    return "Windows cannot decode it: the signature is damaged";
  }
  return "";
}

std::string Unreadable(unsigned long code) {
  return "not checked: the file cannot be read (error " + std::to_string(Win32Code(code)) + ")";
}

std::string NotValid(const std::string& why, const std::string& codes) {
  return "a signature that is not valid: " + (why.empty() ? "WinVerifyTrust's answer" : why) +
         " (" + codes + ")";
}

}  // namespace

std::string SignatureWords(const TrustAnswer& answer) {
  const unsigned long result = answer.result & 0xFFFFFFFFul;
  const unsigned long last = answer.lastError & 0xFFFFFFFFul;
  const std::string signer = answer.signer.empty() ? "an unknown signer" : answer.signer;
  if (result == 0) return "signed by " + signer + ", trusted by this Windows";
  if (answer.readError != 0) return Unreadable(answer.readError);
  if (FileError(result)) return Unreadable(result);
  switch (result) {
    case kNoSignature:
      // Windows' own example: only these last errors mean "not signed".
      if (last == kNoSignature || last == kSubjectFormUnknown || last == kProviderUnknown) {
        return "unsigned";
      }
      if (last != 0 && FileError(last)) return Unreadable(last);
      return NotValid(Why(last), Hex(result) + ", last error " + Hex(last));
    case kSubjectFormUnknown:
    case kProviderUnknown:
    case kActionUnknown:
      return "not checked: Windows cannot read a signature in this file (" + Hex(result) + ")";
    default:
      break;
  }
  const std::string why = Why(result);
  // Without a signer found, nothing says whose signature failed.
  if (answer.signer.empty()) return NotValid(why, Hex(result));
  return "signed by " + signer +
         ", not trusted here: " + (why.empty() ? "WinVerifyTrust's answer" : why) + " (" +
         Hex(result) + ")";
}
