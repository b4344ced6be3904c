// Stands in for the release with one fault of the kind the check kit must
// catch, named by TOVALDRINE_FAULT in its environment (none: it does what the
// release does, for the simple lines the kit's faulty-launcher runs give it):
//
//   folder-parent    the game starts in the parent of the launcher's folder
//   folder-child     ... in a folder "sub" inside it
//   folder-sibling   ... in a sibling whose name begins with the right one's
//   lead-added       the parameters with a space more before them
//   lead-changed     "+game" for "-game"
//   tail-lost        the parameters without their last byte
//   tail-added       the parameters with a space more at their end
//   no-game          starts nothing, and ends with 0
//   decoy-caller     starts the hl.exe of the folder it was started from
//   decoy-path       starts the hl.exe of the first folder on the PATH
//   exit-zero        ends with 0 even when the shell started nothing
//
// Its arguments are split at spaces and tabs alone: the kit's lines for it
// hold no quotes.
#include <windows.h>
// shellapi.h takes its types from windows.h.
#include <shellapi.h>

#include <string>

#include "kit/wide.h"

namespace {

std::wstring Fault() {
  wchar_t fault[64];
  const DWORD length = GetEnvironmentVariableW(L"TOVALDRINE_FAULT", fault, 64);
  return length && length < 64 ? std::wstring(fault, length) : std::wstring();
}

// What follows the program's name on its command line, each argument after
// one space.
std::wstring Forwarded() {
  const std::wstring line = GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring::npos ? line.size() : at + 1;
  } else {
    at = line.find_first_of(L" \t");
    if (at == std::wstring::npos) at = line.size();
  }
  std::wstring forwarded;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(L" \t", at);
    if (begin == std::wstring::npos) break;
    std::size_t end = line.find_first_of(L" \t", begin);
    if (end == std::wstring::npos) end = line.size();
    forwarded += L" " + line.substr(begin, end - begin);
    at = end;
  }
  return forwarded;
}

std::wstring CurrentFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), &path[0]));
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring FirstOnPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], static_cast<DWORD>(path.size())));
  return path.substr(0, path.find(L';')) + L"\\";
}

}  // namespace

int main() {
  const std::wstring fault = Fault();
  const std::wstring caller = CurrentFolder();
  const std::wstring own = FolderOf(OwnPath());
  const std::wstring bare = own.substr(0, own.size() - 1);
  std::wstring folder = own;
  if (fault == L"folder-parent") folder = FolderOf(bare);
  if (fault == L"folder-child") folder = own + L"sub\\";
  if (fault == L"folder-sibling") folder = bare + L"2\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  SetCurrentDirectoryW(folder.c_str());

  std::wstring parameters = L"-game tovaldrine " + Forwarded();
  if (fault == L"lead-added") parameters = L" " + parameters;
  if (fault == L"lead-changed") parameters[0] = L'+';
  if (fault == L"tail-lost") parameters.pop_back();
  if (fault == L"tail-added") parameters += L" ";
  if (fault == L"no-game") return 0;

  std::wstring game = own + L"hl.exe";
  if (fault == L"decoy-caller") game = caller + L"hl.exe";
  if (fault == L"decoy-path") game = FirstOnPath() + L"hl.exe";
  const auto result = reinterpret_cast<std::uintptr_t>(
      ShellExecuteW(nullptr, L"open", game.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
  // The shell answers more than 32 when it started the program.
  if (result > 32 || fault == L"exit-zero") return 0;
  return static_cast<int>(result);
}
