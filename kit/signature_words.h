// What results.txt says of WinVerifyTrust's answer (signature.h), apart from
// the call, so that the host tests hold every answer to its words. The
// answer is read as Windows' own example reads it: TRUST_E_NOSIGNATURE means
// "not signed" only when the last error says so too; otherwise a signature is
// there and not valid, or the file could not be read. A damaged signature
// never reads as "unsigned".
#pragma once

#include <string>

struct TrustAnswer {
  unsigned long result = 0;     // WinVerifyTrust's return
  unsigned long lastError = 0;  // GetLastError right after it
  unsigned long readError = 0;  // 0 when the file opens for reading, else why not
  std::string signer;           // the signer's name as shown; empty when none was found
};

// "unsigned"; "signed by NAME, trusted by this Windows"; "signed by NAME, not
// trusted here: WHY (0xCODE)"; "a signature that is not valid: WHY (0xCODE...)";
// or "not checked: WHY".
std::string SignatureWords(const TrustAnswer& answer);
