// Making a case's game folder, wherever the kit stands: on a drive, at a
// drive's root, on a share, or behind \\?\ or \\.\. Only the folders after
// the path's root (path_root.h) are made; the root is there or it is not.
#pragma once

#include <string>

// Makes `folder`, which ends in a separator, and the folders above it that
// are missing. A name that ends in a space or a dot is made with its
// separator, as Windows documents, so that it keeps them. False, with Windows' error code in
// `error`, when one cannot be made or something other than a folder is in the way
// (ERROR_ALREADY_EXISTS), or when the path has no root or is malformed
// (ERROR_BAD_PATHNAME).
bool MakeFolders(const std::wstring& folder, unsigned long* error);
