#include "text/comma_text.h"

namespace qm {
namespace {

bool IsBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

bool NeedsQuotes(std::string_view entry) {
  for (char c : entry) {
    if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"') return true;
  }
  return false;
}

std::string Quoted(std::string_view entry) {
  std::string out = "\"";
  for (char c : entry) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Reads a quoted entry starting at the opening quote; a doubled quote is one
// quote, and an entry whose closing quote is missing runs to the end.
std::string ReadQuoted(std::string_view text, size_t& i) {
  std::string out;
  ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        out += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

std::string ToCommaText(const StringList& entries) {
  if (entries.size() == 1 && entries[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += NeedsQuotes(entries[i]) ? Quoted(entries[i]) : entries[i];
  }
  return out;
}

StringList FromCommaText(std::string_view text) {
  // A zero byte ends the text, as it ends a C string.
  text = text.substr(0, text.find('\0'));
  StringList entries;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      entries.push_back(ReadQuoted(text, i));
    } else {
      size_t start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) > 32 && text[i] != ',') ++i;
      entries.emplace_back(text.substr(start, i - start));
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == ',') {
      if (i + 1 == text.size()) entries.emplace_back();
      do {
        ++i;
      } while (i < text.size() && IsBlank(text[i]));
    }
  }
  return entries;
}

}  // namespace qm
