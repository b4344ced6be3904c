// The check kit's cases, as cases.txt holds them: one case a line; blank lines
// and lines that begin with # are skipped. Bytes are in double quotes, to be
// read by eye: a printable ASCII character as itself, \\ and \" for the
// backslash and the quote, \xNN (two lowercase hex digits) for any other byte:
//
//   case NAME [code-page N] [random] [folder "TEXT"] [deep N] [launcher "TEXT"]
//        [without-game] [from-game] [quoted-path] [exit N] [may-refuse]
//        line "BYTES" parameters "BYTES"
//
// as in: case console quoted-path line " -console" parameters "-game tovaldrine  -console"
//
//   code-page N    run only where the ANSI code page is N
//   random         one of the random trial's cases
//   folder         the game folder's name, in UTF-8 (default "game")
//   deep N         the game folder is folders named `folder`, one in another,
//                  the last cut short, so that the release's full path is N
//                  UTF-16 characters long
//   launcher       the release's file name there, in UTF-8 (default "tovaldrine.exe")
//   without-game   no hl.exe beside the release: no game may start anywhere
//   from-game      start the release from its own folder, not from elsewhere
//   quoted-path    the command line begins with the release's full path in
//                  quotes, which only this machine knows; `line` follows it
//   exit N         the release's exit code (default 0)
//   may-refuse     the shell may refuse a line this long: no game started and
//                  an exit code other than 0 also passes; a game started with
//                  other parameters fails all the same
//   line           the command line (after the quoted path, if any), in the
//                  ANSI code page
//   parameters     what the game must receive after its own full path in
//                  quotes and a space, in the ANSI code page
#pragma once

#include <string>

struct Case {
  std::string name;
  unsigned codePage = 0;  // 0: any
  bool random = false;
  std::string folder = "game";
  unsigned deep = 0;  // 0: the folder is one folder
  std::string launcher = "tovaldrine.exe";
  bool withGame = true;
  bool fromGame = false;
  bool quotedPath = false;
  unsigned long exitCode = 0;
  bool mayRefuse = false;
  std::string line;
  std::string parameters;
};

// Reads one case line. False, with a message, on a line it cannot read.
bool ParseCase(const std::string& text, Case* c, std::string* error);
