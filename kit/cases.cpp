#include "kit/cases.h"

#include <sstream>

#include "kit/hex.h"

namespace {

bool UnhexValue(const std::string& value, std::string* bytes) {
  if (value != "-") return Unhex(value, bytes);
  bytes->clear();
  return true;
}

}  // namespace

bool ParseCase(const std::string& text, Case* c, std::string* error) {
  std::istringstream words(text);
  std::string word;
  words >> word >> c->name;
  if (word != "case" || c->name.empty()) {
    *error = "not a case: " + text.substr(0, 80);
    return false;
  }
  bool hasLine = false, hasParameters = false;
  while (words >> word) {
    std::string value;
    bool ok = true;
    if (word == "without-game") {
      c->withGame = false;
    } else if (word == "random") {
      c->random = true;
    } else if (word == "from-game") {
      c->fromGame = true;
    } else if (word == "may-refuse") {
      c->mayRefuse = true;
    } else if (word == "quoted-path") {
      c->quotedPath = true;
    } else if (word == "code-page") {
      ok = static_cast<bool>(words >> c->codePage);
    } else if (word == "deep") {
      ok = static_cast<bool>(words >> c->deep);
    } else if (word == "exit") {
      ok = static_cast<bool>(words >> c->exitCode);
    } else if (word == "folder") {
      ok = words >> value && UnhexValue(value, &c->folder) && !c->folder.empty();
    } else if (word == "launcher") {
      ok = words >> value && UnhexValue(value, &c->launcher) && !c->launcher.empty();
    } else if (word == "line") {
      ok = hasLine = words >> value && UnhexValue(value, &c->line);
    } else if (word == "parameters") {
      ok = hasParameters = words >> value && UnhexValue(value, &c->parameters);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "case " + c->name + ": cannot read '" + word + "'";
      return false;
    }
  }
  if (!hasLine || hasParameters != c->withGame) {
    *error = "case " + c->name + ": needs a line, and parameters unless without-game";
    return false;
  }
  return true;
}
