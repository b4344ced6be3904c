/*
 * Reads one text line that describes a case into a Case: the word "case", a name, then keywords in
 * any order, some followed by a number or a quoted value. Every reader moves the same index `at`
 * forward through the text, so each keyword's value is read from where the keyword ended.
 * ParseCase stops at the first word it cannot read and writes a message to `error`. At the end it
 * needs a line, and parameters exactly when withGame holds.
 */
#include "kit/cases.h"

#include <cstddef>

namespace {

void SkipSpaces(const std::string& text, std::size_t* at) {
  while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t')) ++*at;
}

// The next word: up to a space, a tab or the line's end.
std::string Word(const std::string& text, std::size_t* at) {
  // Spaces and tabs are all skipped first, so a word comes back empty only at the line's end,
  // which is what ends ParseCase's loop.
  SkipSpaces(text, at);
  const std::size_t start = *at;
  while (*at < text.size() && text[*at] != ' ' && text[*at] != '\t') ++*at;
  return text.substr(start, *at - start);
}

// Decimal digits, up to 4294967295: an exit code, a code page or a length.
bool Number(const std::string& text, std::size_t* at, unsigned long* number) {
  const std::string word = Word(text, at);
  // Any word of more than ten digits is above 4294967295, so the 64-bit sum below cannot overflow;
  // "4294967296" has ten digits and is caught by the range check.
  if (word.empty() || word.size() > 10) return false;
  unsigned long long value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  *number = static_cast<unsigned long>(value);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Only lowercase hex is read, so "\xAB" fails.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value in quotes, its escapes undone. False on anything else: no opening
// quote, no closing one, an escape not of the three, a byte that should have
// been escaped, or no space or end after the closing quote.
bool Quoted(const std::string& text, std::size_t* at, std::string* bytes) {
  SkipSpaces(text, at);
  if (*at >= text.size() || text[*at] != '"') return false;
  std::string value;
  for (std::size_t i = *at + 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      // A quote followed directly by anything other than a space or a tab fails, e.g. "a"b.
      if (i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\t') return false;
      *at = i + 1;
      *bytes = value;
      return true;
    }
    // A literal tab or a byte above 0x7E inside quotes fails; such bytes must be written as \xHH.
    if (c < 0x20 || c > 0x7E) return false;
    if (c != '\\') {
      value += static_cast<char>(c);
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char next = text[++i];
    if (next == '\\' || next == '"') {
      value += next;
    } else if (next == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      // E.g. \x41 gives 4*16+1 = 65, the byte 'A'.
      value += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      return false;
    }
  }
  // Reaching the end of the text without a closing quote fails.
  return false;
}

}  // namespace

bool ParseCase(const std::string& text, Case* c, std::string* error) {
  std::size_t at = 0;
  const std::string first = Word(text, &at);
  c->name = Word(text, &at);
  if (first != "case" || c->name.empty()) {
    *error = "not a case: " + text.substr(0, 80);
    return false;
  }
  bool hasLine = false, hasParameters = false;
  // A repeated keyword overwrites the earlier value.
  for (std::string word = Word(text, &at); !word.empty(); word = Word(text, &at)) {
    unsigned long number = 0;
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
      ok = Number(text, &at, &number);
      c->codePage = static_cast<unsigned>(number);
    } else if (word == "deep") {
      ok = Number(text, &at, &number);
      c->deep = static_cast<unsigned>(number);
    } else if (word == "exit") {
      ok = Number(text, &at, &c->exitCode);
    } else if (word == "folder") {
      ok = Quoted(text, &at, &c->folder) && !c->folder.empty();
    } else if (word == "launcher") {
      ok = Quoted(text, &at, &c->launcher) && !c->launcher.empty();
    } else if (word == "line") {
      // The line and the parameters may be empty strings; only the folder and the launcher must
      // hold something.
      ok = hasLine = Quoted(text, &at, &c->line);
    } else if (word == "parameters") {
      ok = hasParameters = Quoted(text, &at, &c->parameters);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "case " + c->name + ": cannot read '" + word + "'";
      return false;
    }
  }
  // A case marked without-game that still gives parameters fails here as well.
  if (!hasLine || hasParameters != c->withGame) {
    *error = "case " + c->name + ": needs a line, and parameters unless without-game";
    return false;
  }
  return true;
}
