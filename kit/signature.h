// What Windows makes of the release's Authenticode signature on the machine
// the kit runs on, through WinVerifyTrust: for results.txt, as a report; it
// fails nothing.
#pragma once

#include <string>

// The words of signature_words.h: "unsigned"; "signed by NAME, trusted by
// this Windows"; "signed by NAME, not trusted here: WHY (0xCODE)"; "a
// signature that is not valid: WHY (...)"; or "not checked: WHY".
// Revocation is not checked, so that the report needs no network.
std::string SignatureReport(const std::wstring& file);
