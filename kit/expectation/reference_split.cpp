#include "kit/expectation/reference_split.h"

namespace {

// The lead bytes: the byte after one belongs to its character, whatever its
// value, unless it is the end of the line. 936 (GBK), 949 (Unified Hangul)
// and 950 (Big5) share one range; 932 leaves 0xA0-0xDF to single-byte
// katakana.
bool IsLeadByte(ReferenceCodePage codePage, unsigned char byte) {
  switch (codePage) {
    case ReferenceCodePage::Cp932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case ReferenceCodePage::Cp936:
    case ReferenceCodePage::Cp949:
    case ReferenceCodePage::Cp950:
      return byte >= 0x81 && byte <= 0xFE;
    case ReferenceCodePage::SingleByte:
    case ReferenceCodePage::Utf8:
      return false;
  }
  return false;
}

std::vector<std::string> Characters(const std::string& line, ReferenceCodePage codePage) {
  const std::string text = line.substr(0, line.find('\0'));
  std::vector<std::string> characters;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t width = 1;
    if (IsLeadByte(codePage, static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      width = 2;
    }
    characters.push_back(text.substr(i, width));
    i += width;
  }
  return characters;
}

// Only a character of one byte can be a quote or a separator: a trail byte
// of the same value is not one.
bool IsQuote(const std::string& character) { return character == "\""; }

bool IsSeparator(const std::string& character) {
  if (character.size() != 1) return false;
  const unsigned char byte = static_cast<unsigned char>(character[0]);
  return byte >= 0x01 && byte <= 0x20;
}

// Splits the characters into tokens, the program name first, up to the first
// empty token.
std::vector<std::string> Tokens(const std::vector<std::string>& characters) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  const std::size_t end = characters.size();
  for (;;) {
    // Before a token: separators, and quote pairs, however many, go.
    for (;;) {
      while (at < end && IsSeparator(characters[at])) ++at;
      if (at + 1 < end && IsQuote(characters[at]) && IsQuote(characters[at + 1])) {
        at += 2;
      } else {
        break;
      }
    }
    // The token: up to a separator outside quotes, or the end; an open
    // quote runs to the end. Quotes go, everything else stays.
    std::string token;
    bool quoted = false;
    for (; at < end; ++at) {
      if (IsQuote(characters[at])) {
        quoted = !quoted;
      } else if (!quoted && IsSeparator(characters[at])) {
        break;
      } else {
        token += characters[at];
      }
    }
    // The program name may be empty and still counts; an empty argument ends
    // the list (a lone quote last reads as one).
    if (token.empty() && !tokens.empty()) return tokens;
    tokens.push_back(token);
    if (at == end && token.empty()) return tokens;
  }
}

}  // namespace

std::vector<std::string> ReferenceArguments(const std::string& line, ReferenceCodePage codePage) {
  std::vector<std::string> tokens = Tokens(Characters(line, codePage));
  tokens.erase(tokens.begin());
  return tokens;
}

std::string ReferenceParameters(const std::string& line, ReferenceCodePage codePage) {
  std::string parameters = "-game tovaldrine ";
  for (const std::string& argument : ReferenceArguments(line, codePage)) {
    parameters += " " + argument;
  }
  return parameters;
}
