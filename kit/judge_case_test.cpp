// The judgement of one case against records that earn each verdict: the
// right record in every form Windows may write it passes; each wrong one
// fails with the words that name what is wrong, and no others.
#include "kit/judge_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/stand_in_names.h"

namespace {

using Problems = std::vector<std::string>;

// The game folder every case uses unless a form gives its own; it ends in a backslash, as
// JudgeCase requires of gameFolder.
const char kFolder[] = R"(C:\Kit\scratch-7\1\game\)";
// The right line for Console(): the quoted hl.exe, one space, then the parameters. Their double
// space is the prefix's trailing space followed by the line's own leading one.
const char kLine[] = R"("C:\Kit\scratch-7\1\game\hl.exe" -game tovaldrine  -console)";
// The same parameters behind an hl.exe in another folder, as the decoy in the caller's folder
// would record them.
const char kDecoyLine[] = R"("C:\Kit\scratch-7\elsewhere\hl.exe" -game tovaldrine  -console)";

// Its parameters are the prefix "-game tovaldrine " (17 bytes) followed by the line " -console" (9
// bytes). With the space JudgeCase puts in front, that makes the 27 bytes the refusal test counts.
Case Console() {
  Case c;
  c.name = "console";
  c.line = " -console";
  c.parameters = "-game tovaldrine  -console";
  return c;
}

// Both command-line forms are set alike, so the name and the parameters are judged on the same
// text. Code page 1252 matches Right()'s kit code page, and show 1 is the expected command.
Record Game(const std::string& line, const std::string& folder) {
  Record record;
  record.found = true;
  record.commandLine = record.commandLineWide = line;
  record.workingDirectory = folder;
  record.show = "1";
  record.codePage = "1252";
  return record;
}

// The release ended with 0 and the game came, right in every way.
Came Right() {
  // Came's defaults supply ended true and exit code 0, so only the game's record and the waits
  // need setting.
  Came came;
  came.game = Game(kLine, R"(C:\Kit\scratch-7\1\game)");
  came.codePage = "1252";
  // These 10 s waits come back in the expected words "within 10 s".
  came.launcherWaitSeconds = 10;
  came.gameWaitSeconds = 10;
  return came;
}

// C:\Kit\SCRATC~1 is the short name of C:\Kit\scratch-7, and \\srv\share
// holds a kit too.
void Names() {
  // Starts from ResetNames, then adds the two short names this file's folder forms rely on.
  standin::ResetNames();
  standin::AddShortName(R"(C:\Kit\SCRATC~1)", R"(C:\Kit\scratch-7)");
  // GAMEFO~1 stands for a folder whose long name holds a space.
  standin::AddShortName(R"(C:\Kit\scratch-7\1\GAMEFO~1)", R"(C:\Kit\scratch-7\1\game folder)");
}

TEST(JudgeCaseTest, TheRightFolderInEveryFormWindowsWritesItPasses) {
  Names();
  struct Form {
    const char* folder;  // the game folder, ending in a backslash
    const char* came;    // the working directory the game wrote
  };
  const Form forms[] = {
      {kFolder, R"(C:\Kit\scratch-7\1\game)"},
      {kFolder, R"(c:\KIT\Scratch-7\1\GAME)"},
      {kFolder, R"(C:\Kit\scratch-7\1\game\)"},
      {kFolder, R"(C:\Kit\SCRATC~1\1\game)"},
      {kFolder, R"(\\?\C:\Kit\scratch-7\1\game)"},
      {kFolder, R"(\\?\c:\kit\SCRATC~1\1\game\)"},
      {R"(C:\Kit\scratch-7\1\game folder\)", R"(C:\Kit\scratch-7\1\GAMEFO~1)"},
      {R"(C:\Kit\SCRATC~1\1\game\)", R"(C:\Kit\scratch-7\1\game)"},
      {R"(\\srv\share\Kit\1\game\)", R"(\\srv\share\Kit\1\game)"},
      {R"(\\srv\share\Kit\1\game\)", R"(\\?\UNC\srv\share\Kit\1\game)"},
      {R"(\\srv\share\Kit\1\game\)", R"(\\SRV\Share\kit\1\game\)"},
  };
  for (const Form& form : forms) {
    Came came = Right();
    // The command line is built from the form's own folder, so within a form only the working
    // directory's spelling differs from the folder.
    came.game =
        Game("\"" + std::string(form.folder) + "hl.exe\" -game tovaldrine  -console", form.came);
    const Outcome outcome = JudgeCase(Console(), form.folder, came);
    EXPECT_EQ(outcome.problems, Problems()) << form.folder << " as " << form.came;
    EXPECT_EQ(outcome.lost, Lost::kNone);
  }
}

TEST(JudgeCaseTest, AnotherFolderFailsWithBothNamed) {
  Names();
  // Each entry must fail with exactly one problem. The prefix siblings show that folders are
  // compared as whole names, not by their start. Plain turns the \\?\UNC\C: form into \\C:\...,
  // which is not the drive path.
  const char* const wrong[] = {
      R"(C:\Kit\scratch-7\1)",               // the parent
      R"(C:\Kit\scratch-7\1\)",              // the parent, with its separator
      R"(C:\Kit\scratch-7\1\game\sub)",      // a child
      R"(C:\Kit\scratch-7\1\game2)",         // a sibling the right one is a prefix of
      R"(C:\Kit\scratch-7\1\gam)",           // a sibling that is a prefix of the right one
      R"(C:\Kit\scratch-7\1\game.)",         // one letter more, a dot
      R"(\\?\C:\Kit\scratch-7\1\game2)",     // a sibling behind \\?\ .
      R"(C:\Kit\SCRATC~1\1\gam)",            // a sibling by a short name
      R"(C:\Kit\scratch-7\elsewhere)",       // the folder the release was started from
      R"(D:\Kit\scratch-7\1\game)",          // another drive
      R"(\\?\UNC\C:\Kit\scratch-7\1\game)",  // no share
      "",
  };
  for (const char* folder : wrong) {
    Came came = Right();
    came.game.workingDirectory = folder;
    const Outcome outcome = JudgeCase(Console(), kFolder, came);
    // The expected message shows every backslash doubled, so the came part is rebuilt the same way
    // here.
    const std::string shown = [&] {
      std::string s;
      for (char c : std::string(folder)) s += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return s;
    }();
    EXPECT_EQ(
        outcome.problems,
        Problems{R"(the game's working directory: expected "C:\\Kit\\scratch-7\\1\\game", came ")" +
                 shown + "\""})
        << folder;
  }
}

TEST(JudgeCaseTest, ParametersWrongAtEitherEndFailWithBothShown) {
  struct Wrong {
    const char* line;  // the game's command line, after its quoted name
    Problems problems;
  };
  const std::string expected =
      R"(the game's parameters, after its name: expected " -game tovaldrine  -console", came )";
  // The quoted name without its space; each wrong line supplies everything that follows it.
  const std::string name = R"("C:\Kit\scratch-7\1\game\hl.exe")";
  // ParametersCame takes everything after the name's closing quote, so a trailing quote or tab
  // stays in the parameters, and a tab is shown as \x09. A line with no leading space also fails
  // the name check, which expects the quoted name plus one space and sees '-' there.
  const Wrong wrong[] = {
      // The space after the name lost: the name is not followed by one.
      {"-game tovaldrine  -console",
       {R"(the game's own name, first on its command line: expected ""C:\\Kit\\scratch-7\\1\\game\\hl.exe" ", came ""C:\\Kit\\scratch-7\\1\\game\\hl.exe"-")",
        expected + R"("-game tovaldrine  -console")"}},
      {"  -game tovaldrine  -console", {expected + R"("  -game tovaldrine  -console")"}},
      {" +game tovaldrine  -console", {expected + R"(" +game tovaldrine  -console")"}},
      {" game tovaldrine  -console", {expected + R"(" game tovaldrine  -console")"}},
      {" -game tovaldrine -console", {expected + R"(" -game tovaldrine -console")"}},
      {" -game tovaldrine   -console", {expected + R"(" -game tovaldrine   -console")"}},
      {" -game tovaldrine  -consol", {expected + R"(" -game tovaldrine  -consol")"}},
      {" -game tovaldrine  -console ", {expected + R"(" -game tovaldrine  -console ")"}},
      {" -game tovaldrine  -consolf", {expected + R"(" -game tovaldrine  -consolf")"}},
      {" -game tovaldrine  -console\t", {expected + R"(" -game tovaldrine  -console\x09")"}},
      {" -game tovaldrine  -console\"", {expected + R"(" -game tovaldrine  -console"")"}},
      {"",
       {R"(the game's own name, first on its command line: expected ""C:\\Kit\\scratch-7\\1\\game\\hl.exe" ", came ""C:\\Kit\\scratch-7\\1\\game\\hl.exe"")",
        expected + R"("")"}},
  };
  for (const Wrong& w : wrong) {
    Came came = Right();
    // Both forms are wrong alike, so each problem comes from a single cause.
    came.game.commandLine = came.game.commandLineWide = name + w.line;
    EXPECT_EQ(JudgeCase(Console(), kFolder, came).problems, w.problems) << w.line;
  }
  // No arguments: the prefix's trailing space is the last byte.
  Case bare = Console();
  // With no arguments the expected parameters end in the prefix's space; losing it, doubling it,
  // or changing a letter each fails.
  bare.parameters = "-game tovaldrine ";
  const std::string none =
      R"(the game's parameters, after its name: expected " -game tovaldrine ", came )";
  // An empty problem means the line must pass.
  for (const auto& [line, problem] :
       {std::make_pair(" -game tovaldrine ", std::string()),
        std::make_pair(" -game tovaldrine", none + R"(" -game tovaldrine")"),
        std::make_pair(" -game tovaldrine  ", none + R"(" -game tovaldrine  ")"),
        std::make_pair(" -game tovaldrinf ", none + R"(" -game tovaldrinf ")")}) {
    Came came = Right();
    came.game.commandLine = came.game.commandLineWide = name + line;
    EXPECT_EQ(JudgeCase(bare, kFolder, came).problems,
              problem.empty() ? Problems() : Problems{problem})
        << line;
  }
  // The name judged in the wide line, the parameters in the ANSI one.
  Came elsewhere = Right();
  // Only the wide line points elsewhere. The name check compares its first 33 bytes, the length of
  // the quoted name plus its space, and in the decoy line those end at "hl.ex". The parameters
  // still pass, because they come from the ANSI line.
  elsewhere.game.commandLineWide = kDecoyLine;
  EXPECT_EQ(
      JudgeCase(Console(), kFolder, elsewhere).problems,
      Problems{
          R"(the game's own name, first on its command line: expected ""C:\\Kit\\scratch-7\\1\\game\\hl.exe" ", came ""C:\\Kit\\scratch-7\\elsewhere\\hl.ex")"});
  Came ansi = Right();
  // Only the ANSI line is cut, so the parameters fail while the name passes.
  ansi.game.commandLine = name + " -game tovaldrine  -consol";
  EXPECT_EQ(JudgeCase(Console(), kFolder, ansi).problems,
            Problems{expected + R"(" -game tovaldrine  -consol")"});
}

TEST(JudgeCaseTest, EachWrongStartFailsWithWhatCame) {
  struct Start {
    const char* what;
    Came came;
    bool withGame;
    unsigned long exitCode;  // the case's
    Problems problems;
    Lost lost;
  };
  // The problem for a game that should have started and did not come.
  const std::string none =
      R"(the game: expected started in C:\\Kit\\scratch-7\\1\\game, came none within 10 s)";
  Came nothing = Right();
  // A default Record, which JudgeCase takes as no game found.
  nothing.game = Record();
  Came refused = nothing;
  // With no game and exit code 2, lost becomes kShellReportedFailure; an exit code of 0 gives
  // kGameNeverCame instead.
  refused.exitCode = 2;
  Came held = nothing;
  held.ended = false;
  // The exit code is not judged when the release did not end. Lost stays kReleaseDidNotEnd,
  // because the missing-game branch only sets lost while it is still kNone.
  held.exitCode = 259;
  Came fromCaller = nothing;
  // The decoy's problem comes before the missing game's, since JudgeCase checks the decoys first.
  fromCaller.decoy = Game(kDecoyLine, R"(C:\Kit\scratch-7\elsewhere)");
  Came fromPath = Right();
  // The game is right here, so only the decoy fails, and nothing counts as lost.
  fromPath.onPath =
      Game(R"("C:\Kit\scratch-7\on-path\hl.exe" -game)", R"(C:\Kit\scratch-7\1\game)");
  Came crashed = Right();
  // Above 0xFFFF, ExitCodeShown adds the code in hex: 3221225477 (0xc0000005).
  crashed.exitCode = 0xC0000005;
  Came otherPage = Right();
  otherPage.game.codePage = "932";
  Came hidden = Right();
  hidden.game.show = "0";
  Came noShow = Right();
  noShow.game.show = "none";
  Came startedAnyway = Right();
  // Paired with withGame false and an expected exit code of 2, the exit code matches; the only
  // fault is the game that came.
  startedAnyway.exitCode = 2;
  const Start starts[] = {
      {"nothing started, 0", nothing, true, 0, {none}, Lost::kGameNeverCame},
      {"nothing started, 2",
       refused,
       true,
       0,
       {"the release's exit code: expected 0, came 2", none},
       Lost::kShellReportedFailure},
      {"the release held",
       held,
       true,
       0,
       {"the release did not end within 10 s", none},
       Lost::kReleaseDidNotEnd},
      {"the decoy in the caller's folder",
       fromCaller,
       true,
       0,
       {R"(the decoy hl.exe in the folder the release was started from: expected not started, came started with ""C:\\Kit\\scratch-7\\elsewhere\\hl.exe" -game tovaldrine  -console")",
        none},
       Lost::kGameNeverCame},
      {"the decoy on the PATH beside the game",
       fromPath,
       true,
       0,
       {R"(the decoy hl.exe on the PATH: expected not started, came started with ""C:\\Kit\\scratch-7\\on-path\\hl.exe" -game")"},
       Lost::kNone},
      {"a crash",
       crashed,
       true,
       0,
       {"the release's exit code: expected 0, came 3221225477 (0xc0000005)"},
       Lost::kNone},
      {"another code page",
       otherPage,
       true,
       0,
       {"the game's code page: expected 1252 as the kit's, came 932"},
       Lost::kNone},
      {"hidden",
       hidden,
       true,
       0,
       {"the game's show command: expected 1 (SW_SHOWNORMAL), came 0"},
       Lost::kNone},
      {"no show command",
       noShow,
       true,
       0,
       {"the game's show command: expected 1 (SW_SHOWNORMAL), came none"},
       Lost::kNone},
      // No hl.exe beside the release: it must say so, 2, and start nothing.
      {"no game, and said so", refused, false, 2, {}, Lost::kNone},
      {"no game, and said it started",
       nothing,
       false,
       2,
       {"the release's exit code: expected 2, came 0"},
       Lost::kNone},
      {"no game, and one came",
       startedAnyway,
       false,
       2,
       {R"(the game: expected none started, came one in C:\\Kit\\scratch-7\\1\\game)"},
       Lost::kNone},
      {"no game, and the decoy came",
       [&] {
         // A refusal that is otherwise right, plus the caller's decoy, so the decoy is the only
         // problem.
         Came c = refused;
         c.decoy = fromCaller.decoy;
         return c;
       }(),
       false,
       2,
       {R"(the decoy hl.exe in the folder the release was started from: expected not started, came started with ""C:\\Kit\\scratch-7\\elsewhere\\hl.exe" -game tovaldrine  -console")"},
       Lost::kNone},
  };
  for (const Start& s : starts) {
    Case c = Console();
    c.withGame = s.withGame;
    c.exitCode = s.exitCode;
    if (!s.withGame) c.parameters.clear();
    const Outcome outcome = JudgeCase(c, kFolder, s.came);
    EXPECT_EQ(outcome.problems, s.problems) << s.what;
    EXPECT_EQ(outcome.lost, s.lost) << s.what;
  }
}

// A line the shell may refuse: refusing is sound, cutting is not, and a game
// that came must have been announced by exit code 0.
TEST(JudgeCaseTest, ALineTheShellMayRefuse) {
  Case c = Console();
  c.name = "longest-line";
  // With mayRefuse, a nonzero exit code with no game becomes a note, and a wrong exit code is
  // judged only when the game came.
  c.mayRefuse = true;
  const std::string name = R"("C:\Kit\scratch-7\1\game\hl.exe")";
  Came whole = Right();
  const Outcome taken = JudgeCase(c, kFolder, whole);
  // 27 bytes: the leading space plus the 26 of the parameters.
  EXPECT_EQ(taken.problems, Problems());
  EXPECT_EQ(taken.notes, std::vector<std::string>{
                             "longest-line: the game received its parameters whole, 27 bytes"});

  Came cut = Right();
  // 23 bytes came: 1 + 17 + 5 for " -con". JudgeWhatCame's problem comes first, then
  // JudgeCommandLine's.
  cut.game.commandLine = cut.game.commandLineWide = name + " -game tovaldrine  -con";
  EXPECT_EQ(
      JudgeCase(c, kFolder, cut).problems,
      (Problems{
          "the game started with its parameters cut: 23 of 27 bytes came",
          R"(the game's parameters, after its name: expected " -game tovaldrine  -console", came " -game tovaldrine  -con")"}));

  Came refused = Right();
  refused.game = Record();
  // A refusal needs the release to have ended with a nonzero code; then it yields a note and no
  // problem.
  refused.exitCode = 5;
  const Outcome refusal = JudgeCase(c, kFolder, refused);
  EXPECT_EQ(refusal.problems, Problems());
  EXPECT_EQ(refusal.notes, std::vector<std::string>{
                               "longest-line: the shell refused the line: no game started, the "
                               "release's exit code 5"});

  Came silent = refused;
  // With exit code 0 and no game, even a line the shell may refuse is counted as a missing game.
  silent.exitCode = 0;
  EXPECT_EQ(
      JudgeCase(c, kFolder, silent).problems,
      Problems{
          R"(the game: expected started in C:\\Kit\\scratch-7\\1\\game, came none within 10 s)"});

  Came startedButSaidNot = Right();
  // The first exit-code check skips cases the shell may refuse, so JudgeWhatCame reports this one,
  // adding "with the game started".
  startedButSaidNot.exitCode = 5;
  EXPECT_EQ(JudgeCase(c, kFolder, startedButSaidNot).problems,
            Problems{"the release's exit code: expected 0, came 5 with the game started"});
}

}  // namespace
