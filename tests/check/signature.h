// What Windows makes of the release's Authenticode signature on the machine
// the kit runs on, through WinVerifyTrust: for results.txt, as a report; it
// fails nothing.
#pragma once

#include <string>

// "unsigned"; or "signed by NAME, trusted by this Windows"; or "signed by
// NAME, not trusted here: WHY (0xCODE)"; or "not checked: WHY (0xCODE)".
// Revocation is not checked, so that the report needs no network.
std::string SignatureReport(const std::wstring& file);
