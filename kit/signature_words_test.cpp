// WinVerifyTrust's answers in words, as Windows' own example tells them apart:
// not signed, a signature that is there and not valid, a file not read.
#include "kit/signature_words.h"

#include <gtest/gtest.h>

namespace {

TEST(SignatureWordsTest, EachAnswer) {
  struct {
    unsigned long result, lastError, readError;
    const char* signer;
    const char* words;
  } const cases[] = {
      {0, 0, 0, "\"Team\"", "signed by \"Team\", trusted by this Windows"},
      // Not signed: TRUST_E_NOSIGNATURE, and the last error says so too.
      {0x800B0100, 0x800B0100, 0, "", "unsigned"},
      {0x800B0100, 0x800B0003, 0, "", "unsigned"},
      {0x800B0100, 0x800B0001, 0, "", "unsigned"},
      // TRUST_E_NOSIGNATURE with another last error: a signature is there and
      // damaged, never "unsigned".
      {0x800B0100, 0x8009310B, 0, "",
       "a signature that is not valid: Windows cannot decode it: the signature is damaged "
       "(0x800B0100, last error 0x8009310B)"},
      {0x800B0100, 0x80096010, 0, "",
       "a signature that is not valid: the file was changed after it was signed (0x800B0100, last "
       "error 0x80096010)"},
      {0x800B0100, 0, 0, "",
       "a signature that is not valid: WinVerifyTrust's answer (0x800B0100, last error "
       "0x00000000)"},
      // ... or the file could not be read.
      {0x800B0100, 0x80070020, 0, "", "not checked: the file cannot be read (error 32)"},
      {0x800B0100, 5, 0, "", "not checked: the file cannot be read (error 5)"},
      {0x800B0100, 0x800B0100, 5, "", "not checked: the file cannot be read (error 5)"},
      {2, 2, 2, "", "not checked: the file cannot be read (error 2)"},
      {0x80070002, 0, 0, "", "not checked: the file cannot be read (error 2)"},
      // No signature Windows can look for in such a file.
      {0x800B0003, 0x800B0003, 0, "",
       "not checked: Windows cannot read a signature in this file (0x800B0003)"},
      {0x800B0002, 0, 0, "",
       "not checked: Windows cannot read a signature in this file (0x800B0002)"},
      // Signed, and not trusted here, by whom and why.
      {0x800B0109, 0x800B0109, 0, "\"Throwaway Signer\"",
       "signed by \"Throwaway Signer\", not trusted here: its root certificate is not trusted on "
       "this machine (0x800B0109)"},
      {0x80096010, 0x80096010, 0, "\"Team\"",
       "signed by \"Team\", not trusted here: the file was changed after it was signed "
       "(0x80096010)"},
      {0x800B0101, 0, 0, "\"Team\"",
       "signed by \"Team\", not trusted here: its certificate has expired and the signature has no "
       "timestamp (0x800B0101)"},
      {0x800B010F, 0, 0, "\"Team\"",
       "signed by \"Team\", not trusted here: WinVerifyTrust's answer (0x800B010F)"},
      // A signature Windows could not decode, as Wine answers for one: no
      // signer found, so no "signed by".
      {0x8009310B, 0x8009310B, 0, "",
       "a signature that is not valid: Windows cannot decode it: the signature is damaged "
       "(0x8009310B)"},
      {0x80092004, 0, 0, "",
       "a signature that is not valid: Windows cannot decode it: the signature is damaged "
       "(0x80092004)"},
  };
  for (const auto& c : cases) {
    TrustAnswer answer;
    answer.result = c.result;
    answer.lastError = c.lastError;
    answer.readError = c.readError;
    answer.signer = c.signer;
    EXPECT_EQ(SignatureWords(answer), c.words)
        << std::hex << "result 0x" << c.result << ", last error 0x" << c.lastError;
  }
}

}  // namespace
