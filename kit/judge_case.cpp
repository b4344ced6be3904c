#include "kit/judge_case.h"

#include <cstdio>

#include "kit/folder_names.h"
#include "kit/shown.h"

namespace {

// The path without its \\?\ spelling (\\?\UNC\ is a share's \\) and without
// a separator at its end, unless that ends a drive's root.
std::string Plain(std::string path) {
  const std::string verbatim = "\\\\?\\", verbatimShare = "\\\\?\\UNC\\";
  if (path.compare(0, verbatimShare.size(), verbatimShare) == 0) {
    path = "\\\\" + path.substr(verbatimShare.size());
  } else if (path.compare(0, verbatim.size(), verbatim) == 0) {
    path = path.substr(verbatim.size());
  }
  const bool driveRoot = path.size() == 3 && path[1] == ':';
  if (!driveRoot && path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
    path.pop_back();
  }
  return path;
}

// What follows the game's quoted name on its command line, as it reads it in
// the ANSI code page.
std::string ParametersCame(const Record& record) {
  const std::string& line = record.commandLine;
  const std::size_t close =
      line.size() > 1 && line[0] == '"' ? line.find('"', 1) : std::string::npos;
  return close == std::string::npos ? line : line.substr(close + 1);
}

std::string ExitCodeShown(unsigned long code) {
  // Exception codes, such as 0x80000003 for a breakpoint, read better in hex.
  char hex[16];
  std::snprintf(hex, sizeof hex, " (0x%08lx)", code);
  return std::to_string(code) + (code > 0xFFFF ? hex : "");
}

// The game's command line must be exactly its own full path in quotes, one
// space, and the parameters. The path is judged in the wide line, where no
// letter of it is lost; the parameters in the ANSI line, byte for byte as the
// game reads them.
void JudgeCommandLine(const Case& c, const std::string& gameFolder, const Record& record,
                      Outcome* outcome) {
  const std::string name = "\"" + gameFolder + "hl.exe\" ";
  if (record.commandLineWide.compare(0, name.size(), name) != 0) {
    outcome->problems.push_back("the game's own name, first on its command line: " +
                                Difference(name, record.commandLineWide.substr(0, name.size())));
  }
  const std::string after = ParametersCame(record);
  if (after != " " + c.parameters) {
    outcome->problems.push_back("the game's parameters, after its name: " +
                                Difference(" " + c.parameters, after));
  }
}

// A line the shell may refuse, and the game came: it must have received the
// parameters whole, and the release must have said it started. Either way
// results.txt says what came.
void JudgeWhatCame(const Case& c, const Came& came, Outcome* outcome) {
  const std::string expected = " " + c.parameters;
  const std::string parameters = ParametersCame(came.game);
  if (parameters == expected) {
    outcome->notes.push_back(c.name + ": the game received its parameters whole, " +
                             std::to_string(parameters.size()) + " bytes");
  } else if (parameters.size() < expected.size()) {
    outcome->problems.push_back(
        "the game started with its parameters cut: " + std::to_string(parameters.size()) + " of " +
        std::to_string(expected.size()) + " bytes came");
  }
  if (came.exitCode != c.exitCode) {
    outcome->problems.push_back("the release's exit code: expected " + ExitCodeShown(c.exitCode) +
                                ", came " + ExitCodeShown(came.exitCode) +
                                " with the game started");
  }
}

}  // namespace

bool SameFolder(const std::string& came, const std::string& folder) {
  return SameIgnoringCase(LongName(Plain(came)), LongName(Plain(folder)));
}

Outcome JudgeCase(const Case& c, const std::string& gameFolder, const Came& came) {
  Outcome outcome;
  if (!came.ended) {
    outcome.problems.push_back("the release did not end within " +
                               std::to_string(came.launcherWaitSeconds) + " s");
    outcome.lost = Lost::kReleaseDidNotEnd;
  } else if (came.exitCode != c.exitCode && !c.mayRefuse) {
    // A line the shell may refuse is judged with what the game received.
    outcome.problems.push_back("the release's exit code: expected " + ExitCodeShown(c.exitCode) +
                               ", came " + ExitCodeShown(came.exitCode));
  }
  for (const auto& [decoy, where] : {std::make_pair(&came.decoy,
                                                    "in the folder the release was "
                                                    "started from"),
                                     std::make_pair(&came.onPath, "on the PATH")}) {
    if (decoy->found) {
      outcome.problems.push_back(std::string("the decoy hl.exe ") + where +
                                 ": expected not started, came started with \"" +
                                 Shown(decoy->commandLine) + "\"");
    }
  }
  const std::string folder = gameFolder.substr(0, gameFolder.size() - 1);
  const Record& game = came.game;
  if (!c.withGame) {
    if (game.found) {
      outcome.problems.push_back("the game: expected none started, came one in " + Shown(folder));
    }
  } else if (!game.found && c.mayRefuse && came.ended && came.exitCode != 0) {
    outcome.notes.push_back(c.name +
                            ": the shell refused the line: no game started, the release's " +
                            "exit code " + ExitCodeShown(came.exitCode));
  } else if (!game.found) {
    outcome.problems.push_back("the game: expected started in " + Shown(folder) +
                               ", came none within " + std::to_string(came.gameWaitSeconds) + " s");
    if (outcome.lost == Lost::kNone) {
      outcome.lost = came.exitCode == 0 ? Lost::kGameNeverCame : Lost::kShellReportedFailure;
    }
  } else {
    if (c.mayRefuse) JudgeWhatCame(c, came, &outcome);
    JudgeCommandLine(c, gameFolder, game, &outcome);
    if (!SameFolder(game.workingDirectory, folder)) {
      outcome.problems.push_back("the game's working directory: " +
                                 Difference(folder, game.workingDirectory));
    }
    // Bytes round-trip only when the game reads the code page the kit wrote
    // them in.
    if (game.codePage != came.codePage) {
      outcome.problems.push_back("the game's code page: expected " + came.codePage +
                                 " as the kit's, came " + game.codePage);
    }
    if (game.show != "1") {
      outcome.problems.push_back("the game's show command: expected 1 (SW_SHOWNORMAL), came " +
                                 game.show);
    }
  }
  return outcome;
}
