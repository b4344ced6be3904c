// The download mark: the Zone.Identifier stream that Windows puts on a file
// downloaded from the internet, and Explorer on every file it unzips from such
// a download. On a marked program the shell runs its attachment check and may
// show a security prompt that nobody answers. CopyFileW copies the mark, so
// the kit makes its copies without it, and says when its own files carry it.
#pragma once

#include <string>

bool HasDownloadMark(const std::wstring& path);

// CopyFileW, then the copy's mark removed. False, with the error in
// GetLastError, when either fails.
bool CopyWithoutMark(const std::wstring& from, const std::wstring& to);

// The files that `sums` (the kit's SHA256SUMS) lists in `folder`, and
// SHA256SUMS itself, that carry the mark, by name, separated by ", ". Empty
// when none does.
std::string MarkedFiles(const std::wstring& folder, const std::string& sums);
