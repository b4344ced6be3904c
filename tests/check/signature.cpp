#include "tests/check/signature.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <cstdio>

#include "tests/wine/wide.h"

namespace {

std::string Hex(LONG code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// The reasons a team is likely to meet, in words; any other by its code.
std::string Why(LONG code) {
  switch (static_cast<DWORD>(code)) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
      return "its root certificate is not trusted on this machine";
    case static_cast<DWORD>(CERT_E_CHAINING):
      return "its certificate chain cannot be built to a trusted root";
    case static_cast<DWORD>(CERT_E_EXPIRED):
      return "its certificate has expired and the signature has no timestamp";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
      return "its certificate is not for code signing";
    case static_cast<DWORD>(TRUST_E_BAD_DIGEST):
      return "the file was changed after it was signed";
    case static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST):
      return "its certificate is marked as not trusted";
    case static_cast<DWORD>(CERT_E_REVOKED):
      return "its certificate was revoked";
    default:
      return "WinVerifyTrust's answer";
  }
}

// The signer's display name, from the state WinVerifyTrust leaves open.
std::string Signer(HANDLE state) {
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  CRYPT_PROVIDER_SGNR* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
      !signer->pasCertChain[0].pCert) {
    return "an unknown signer";
  }
  PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  wchar_t name[256] = L"";
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
  return name[0] ? "\"" + Utf8(name) + "\"" : "an unnamed signer";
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
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);

  std::string report;
  switch (static_cast<DWORD>(result)) {
    case ERROR_SUCCESS:
      report = "signed by " + Signer(trust.hWVTStateData) + ", trusted by this Windows";
      break;
    case static_cast<DWORD>(TRUST_E_NOSIGNATURE):
      report = "unsigned";
      break;
    case static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<DWORD>(TRUST_E_PROVIDER_UNKNOWN):
    case static_cast<DWORD>(TRUST_E_ACTION_UNKNOWN):
      report = "not checked: Windows cannot read a signature in this file (" + Hex(result) + ")";
      break;
    default:
      report = "signed by " + Signer(trust.hWVTStateData) + ", not trusted here: " + Why(result) +
               " (" + Hex(result) + ")";
      break;
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return report;
}
