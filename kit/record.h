// The stand-in game's record (kit/game/stand_in_game.cpp), taken out of the
// folder it was written in, and awaited.
#pragma once

#include <string>

struct Record {
  bool found = false;
  std::string commandLine, commandLineWide, workingDirectory, show, tag;
  // The ANSI code page the game was given, in decimal.
  std::string codePage;
  // The performance counter when the game began; 0 when it did not say.
  long long started = 0;
};

// The record in `folder`, moved aside and read, so that the next one is not
// mistaken for it; not found when there is none.
Record TakeRecord(const std::wstring& folder);

// Takes records from `folder` until one of `tag` comes, for `waitMs` at most.
Record AwaitRecord(const std::wstring& folder, const std::string& tag, unsigned long waitMs);
