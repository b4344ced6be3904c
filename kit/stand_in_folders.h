// A stand-in for folder_calls.h, for the host tests: folders on drives and
// on shares, as Windows answers for them. A server name alone (\\server) is
// no folder, and no folder can be made there; a share is there or it is not,
// and is never made; a folder is made only in one that is there. Paths
// through \\?\, \\.\, \\?\UNC\ and \\.\UNC\ reach the same folders, whatever
// the case of their letters. Outside \\?\, the dots and spaces that end a
// path's last name are stripped, unless a separator follows it.
#pragma once

#include <string>
#include <vector>

namespace standin {

// Forgets everything: no drive, no share, no folder, nothing made.
void ResetFolders();
// A drive's root ("C:\") or a share ("\\server\share") that is there.
void AddRoot(const std::wstring& root);
// A folder or a file that is there, in a root that is.
void AddFolder(const std::wstring& path);
void AddFile(const std::wstring& path);
// The folders MakeOneFolder made, in order, each as it was given.
const std::vector<std::wstring>& FoldersMade();

}  // namespace standin
