// Where a Windows path begins: the part of it that is there already, or not
// at all, and that the kit never makes: a drive's root, a share on a server,
// the first segment after \\?\ or \\.\ (a drive, or a volume by its GUID), or
// a share through \\?\UNC\ or \\.\UNC\. Plain strings, so that the rules are
// tested on any host.
#pragma once

#include <cstddef>
#include <string>

// The root's length, with the separator that ends it when the path goes on:
//   C:\kit\                        C:\ (a subst drive alike)
//   \\server\share\kit\            \\server\share\ (\\server\share alone: all)
//   \\?\C:\kit\                    \\?\C:\ (\\.\C:\ alike)
//   \\?\Volume{GUID}\kit\          \\?\Volume{GUID}\ (a volume by its GUID)
//   \\?\UNC\server\share\kit\      \\?\UNC\server\share\ (\\.\UNC\ alike)
//   \\server\\share\kit\           \\server\\share\ (Windows folds the separators)
//   \\?\GLOBALROOT\Device\HarddiskVolume3\kit\
//                                  \\?\GLOBALROOT\Device\HarddiskVolume3\
//   \\?\GLOBALROOT\Device\Mup\server\share\kit\
//                                  \\?\GLOBALROOT\Device\Mup\server\share\
//   \kit\                          \ (the current drive's root)
// 0 when the path has no root ("kit\", "C:kit", "C:") or is malformed: a
// server name alone is no folder, "\\server\" names no share, and
// \\?\GLOBALROOT\Device\ names no device. A slash separates as a backslash
// does, and separators in a row fold into one, except after \\?\, where
// Windows takes the path as it is.
std::size_t RootLength(const std::wstring& path);

// Whether the path's root is a share on a server: \\server\share, or one
// through \\?\UNC\, \\.\UNC\ or \\?\GLOBALROOT\Device\Mup\.
bool OnShare(const std::wstring& path);

// Whether the character at `at` separates folders in `path`.
bool SeparatorAt(const std::wstring& path, std::size_t at);

// The same path behind \\?\, where Windows takes it as it is: \\?\C:\... for
// a drive's, \\?\UNC\server\share\... for a share's; a path behind \\?\ as it
// is, and one behind \\.\ with \\?\ in its place. Slashes become
// backslashes, which is what they meant. Empty for a path with no root, or
// rooted on the current drive, which have no such spelling.
std::wstring VerbatimSpelling(const std::wstring& path);
