/*
 * Asks WinVerifyTrust for a file's Authenticode verdict, with no UI and no revocation check. It
 * gathers the result, the last error, whether the file opens, and the signer's name into a
 * TrustAnswer, which SignatureWords turns into words. The verify state stays open until the signer
 * has been read from it, and is closed after.
 */
#include "kit/signature.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include "kit/signature_words.h"
#include "kit/wide.h"

namespace {

// The signer's display name, from the state WinVerifyTrust leaves open.
std::string Signer(HANDLE state) {
  // A missing link anywhere in the chain from state to certificate yields "".
  CRYPT_PROVIDER_DATA* data = state ? WTHelperProvDataFromStateData(state) : nullptr;
  CRYPT_PROVIDER_SGNR* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
      !signer->pasCertChain[0].pCert) {
    return "";
  }
  PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  wchar_t name[256] = L"";
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
  return name[0] ? "\"" + Utf8(name) + "\"" : "an unnamed signer";
}

// 0 when the file opens for reading, else Windows' reason.
unsigned long ReadError(const std::wstring& file) {
  // Sharing read and delete, the handle only probes the file and is closed at once.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return 0;
}

}  // namespace

std::string SignatureReport(const std::wstring& file) {
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  // Limits URL retrieval to the cache, keeping the check off the network.
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window means no interactive user.
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);

  TrustAnswer answer;
  // Read at once, before any other call can overwrite it.
  answer.lastError = GetLastError();
  answer.result = static_cast<DWORD>(result);
  if (result != ERROR_SUCCESS) answer.readError = ReadError(file);
  // This must come before the close at the end, which releases the state the signer is read from.
  answer.signer = Signer(trust.hWVTStateData);
  const std::string report = SignatureWords(answer);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return report;
}
