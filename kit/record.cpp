/*
 * Takes the record a game leaves in a folder and parses it. The record is renamed aside before it
 * is read, so one written later is never mistaken for it. Its lines are "key value" pairs.
 * AwaitRecord calls TakeRecord again and again until a record with the wanted tag comes or the
 * wait runs out.
 */
#include "kit/record.h"

#include <cstdlib>
#include <sstream>

#include "kit/files.h"
#include "kit/hex.h"

namespace {

constexpr wchar_t kRecordName[] = L"hl-received.txt";
constexpr DWORD kPollMs = 10;

}  // namespace

Record TakeRecord(const std::wstring& folder) {
  Record record;
  const std::wstring path = folder + kRecordName;
  const std::wstring taken = folder + L"hl-received.taken";
  std::string content;
  // If the rename fails, as when no record is there yet, or the read fails, the record comes back
  // with found still false.
  if (!MoveFileExW(path.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING) ||
      !ReadFileBytes(taken, &content)) {
    return record;
  }
  DeleteFileW(taken.c_str());
  record.found = true;
  std::istringstream lines(content);
  // A line without a space gives an empty value, and keys not listed here are skipped.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "command-line") Unhex(value, &record.commandLine);
    if (key == "command-line-wide") Unhex(value, &record.commandLineWide);
    if (key == "working-directory") Unhex(value, &record.workingDirectory);
    if (key == "show") record.show = value;
    if (key == "case") Unhex(value, &record.tag);
    if (key == "code-page") record.codePage = value;
    // strtoll gives 0 for a value that is no number, which Record reads as "did not say".
    if (key == "started") record.started = std::strtoll(value.c_str(), nullptr, 10);
  }
  return record;
}

Record AwaitRecord(const std::wstring& folder, const std::string& tag, unsigned long waitMs) {
  const DWORD start = GetTickCount();
  // The do-while takes at least once, even when waitMs is 0, and a record with another tag is
  // consumed and dropped.
  do {
    Record record = TakeRecord(folder);
    if (record.found && record.tag == tag) return record;
    Sleep(kPollMs);
  } while (GetTickCount() - start < waitMs);
  return Record();
}
