#include "kit/verbatim_start_words.h"

std::string VerbatimHeld(const VerbatimEnd& end, bool onNetwork) {
  if (end.gameCame) return "not held by a zone question";
  // The launcher's own failure, or the shell's refusal, is an answer about
  // the launcher; a question that nobody answers never ends with one.
  if (end.ended && end.exitCode != 0) {
    return "not held by a zone question: the release ended with exit code " +
           std::to_string(end.exitCode) + ", the launcher's answer";
  }
  // A question holds the release in ShellExecuteW, or dies with it.
  std::string said =
      end.ended ? "likely held by a zone question: the release ended with 0 and no game came"
                : "likely held by a zone question: the release did not end";
  said +=
      ", as when the shell waits on an \"Open File - Security Warning\" that nobody answers; an "
      "answer about how Windows zones the \\\\?\\ spelling, not about the launcher";
  if (onNetwork) {
    said += " (the zone given to the server's name may not cover its \\\\?\\UNC\\ spelling)";
  }
  return said;
}
