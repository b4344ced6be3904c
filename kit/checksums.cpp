/*
 * Hashes bytes with Windows' CNG SHA-256 and checks the kit's folder against SHA256SUMS.
 * FilesMatch takes the list from ReadSums, hashes each file it names, and then checks for an empty
 * list and for unlisted files. It reports every problem before it returns, so one run shows them
 * all.
 */
#include "kit/checksums.h"

#include <windows.h>
// bcrypt.h takes its types from windows.h.
#include <bcrypt.h>

#include <vector>

#include "kit/files.h"
#include "kit/hex.h"
#include "kit/sums.h"

std::string Sha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  // Each call runs only if the one before returned 0; done is true only when all four succeed.
  bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                             static_cast<ULONG>(bytes.size()), 0) == 0 &&
              BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  // The handles are freed whichever step failed; a handle still nullptr was never opened.
  if (hash) BCryptDestroyHash(hash);
  if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  // The 32-byte digest gives 64 hex digits.
  return done ? Hex(reinterpret_cast<const char*>(digest), sizeof digest) : "(no SHA-256 here)";
}

bool FilesMatch(const std::wstring& folder, const std::string& sums, Report* report) {
  bool match = true;
  const std::vector<Listed> listed = ReadSums(sums);
  for (const Listed& entry : listed) {
    std::string bytes;
    if (!ReadFileBytes(folder + WideFromUtf8(entry.name), &bytes)) {
      report->Line("FAIL checksum: " + entry.name + " is missing");
      match = false;
    } else if (Sha256(bytes) != entry.digest) {
      report->Line("FAIL checksum: " + entry.name + ": expected " + entry.digest + ", came " +
                   Sha256(bytes));
      match = false;
    }
  }
  // An empty list would otherwise pass, because the loop above checks nothing.
  if (listed.empty()) {
    report->Line("FAIL checksum: SHA256SUMS lists no files");
    match = false;
  }
  for (const std::string& name : Unlisted(listed)) {
    report->Line("FAIL checksum: " + name + " is not listed in SHA256SUMS");
    match = false;
  }
  return match;
}
