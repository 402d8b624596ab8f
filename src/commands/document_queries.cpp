#include "commands/document_queries.h"

#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "commands/text_file_reader.h"
#include "script/engine.h"
#include "text/string_list.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr std::string_view kReadAll = "#READALL\\";
// The profile-string reader's buffer: values are cut to one byte less.
constexpr size_t kIniBufferSize = 26000;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "$NEWLINE$";
    text += lines[i];
  }
  return text;
}

// The lines of a text file as a string list loads them: broken at CR LF,
// LF or a lone CR, without an empty line after a final break.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  return lines;
}

// ---- XML ------------------------------------------------------------------

std::optional<pugi::xml_document> ParseDocument(const std::string& bytes) {
  std::optional<pugi::xml_document> document(std::in_place);
  if (!document->load_buffer(bytes.data(), bytes.size())) return std::nullopt;
  return document;
}

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// What one XPath answer may cost. Answers for nested nodes overlap (an
// element's text and markup hold its children's), so a query selecting every
// node of a deep document would take time and memory quadratic in its size;
// past these limits the answer ends with what it has.
struct AnswerBudget {
  static constexpr size_t kMaxBytes = 16 * 1024 * 1024;
  static constexpr size_t kMaxVisits = size_t{1} << 26;
  size_t bytes = 0;
  size_t visits = 0;
  bool Exhausted() const { return bytes >= kMaxBytes || visits >= kMaxVisits; }
};

// All text below a node, in document order (what the node's Text is).
// Walked without recursion: a document may nest as deep as it likes.
std::string TextOf(const pugi::xml_node& node, AnswerBudget& budget) {
  if (IsText(node)) return node.value();
  std::string text;
  pugi::xml_node current = node.first_child();
  while (current && budget.visits++ < AnswerBudget::kMaxVisits) {
    if (IsText(current)) text += current.value();
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current && current != node && !current.next_sibling()) current = current.parent();
    if (!current || current == node) break;
    current = current.next_sibling();
  }
  return text;
}

std::string TextOf(const pugi::xml_node& node) {
  AnswerBudget unlimited;
  return TextOf(node, unlimited);
}

std::string MarkupOf(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// A node's name, as the document object model names nodes without one.
std::string NameOf(const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_document:
      return "#document";
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_comment:
      return "#comment";
    default:
      return node.name();
  }
}

std::string NodeAnswer(const pugi::xpath_node& found, int what, AnswerBudget& budget) {
  if (pugi::xml_attribute attribute = found.attribute()) {
    switch (what) {
      case 0:
        return std::string(attribute.name()) + "=\"" + attribute.value() + "\"";
      case 1:
        return attribute.name();
      case 2:
      case 3:
        return attribute.value();
      default:
        return std::string();
    }
  }
  pugi::xml_node node = found.node();
  switch (what) {
    case 0:
      return MarkupOf(node);
    case 1:
      return NameOf(node);
    case 2:
      // Elements and documents have no value of their own.
      return node.type() == pugi::node_element || node.type() == pugi::node_document
                 ? std::string()
                 : std::string(node.value());
    case 3:
      return TextOf(node, budget);
    default:
      return std::string();
  }
}

// Selects with one XPath expression; nothing when the expression is not one
// the XPath component accepts or its value is no node set.
std::optional<pugi::xpath_node_set> Select(const pugi::xml_node& context,
                                           const std::string& expression) {
  try {
    pugi::xpath_query query(expression.c_str());
    if (!query || query.return_type() != pugi::xpath_type_node_set) return std::nullopt;
    pugi::xpath_node_set nodes = query.evaluate_node_set(context);
    nodes.sort();
    return nodes;
  } catch (const pugi::xpath_exception&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// The document's bytes when the file exists and can be read.
std::optional<std::string> DocumentBytes(Engine& engine, const std::string& path) {
  if (!platform::FileExists(engine.FileSystem(), path)) return std::nullopt;
  return platform::ReadWholeFile(engine.FileSystem(), path);
}

}  // namespace

std::string XmlElementValues(const std::string& document, const std::string& elementPath,
                             const std::string& attribute) {
  auto doc = ParseDocument(document);
  if (!doc) return std::string();
  pugi::xml_node root = doc->document_element();
  std::vector<std::string> names;
  for (const std::string& name : Split(elementPath, "\\")) {
    if (!name.empty()) names.push_back(name);
  }
  if (!root || names.empty() || names.front() != root.name()) return std::string();

  std::vector<pugi::xml_node> selected;
  if (names.size() == 1) {
    selected.push_back(root);
  } else {
    pugi::xml_node parent = root;
    for (size_t i = 1; i + 1 < names.size() && parent; ++i) {
      parent = parent.child(names[i].c_str());
    }
    // The last level is scanned from its last child to its first.
    if (parent) {
      for (pugi::xml_node child = parent.last_child(); child; child = child.previous_sibling()) {
        if (child.type() == pugi::node_element && names.back() == child.name()) {
          selected.push_back(child);
        }
      }
    }
  }
  std::vector<std::string> values;
  for (const pugi::xml_node& element : selected) {
    if (!attribute.empty()) {
      if (pugi::xml_attribute a = element.attribute(attribute.c_str())) values.push_back(a.value());
    } else {
      std::string text = ReplaceAll(TextOf(element), "\r\n", "$NEWLINE$");
      values.push_back(ReplaceAll(text, "\n", "$NEWLINE$"));
    }
  }
  return JoinLines(values);
}

std::string XPathResults(const std::string& document, const std::string& queries, int what) {
  auto doc = ParseDocument(document);
  if (!doc) return std::string();
  pugi::xml_node context = doc->document_element();
  std::optional<pugi::xpath_node_set> nodes;
  for (const std::string& part : Split(queries, "+")) {
    nodes = Select(context, Trim(part));
    // The first node a part finds is where the next part looks from.
    if (nodes && !nodes->empty() && nodes->first().node()) context = nodes->first().node();
  }
  std::vector<std::string> answers;
  AnswerBudget budget;
  if (nodes) {
    for (const pugi::xpath_node& node : *nodes) {
      if (budget.Exhausted()) break;
      answers.push_back(NodeAnswer(node, what, budget));
      budget.bytes += answers.back().size();
    }
  }
  return JoinLines(answers);
}

void ReadFromTextFileCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string path = line.DoublyExpandedPath(1);
  const bool readAll = StartsWith(path, kReadAll);
  if (readAll) path.erase(0, kReadAll.size());
  line.EnsureResult(2);
  line.EnsureResult(3);

  TextFileReader& reader = engine.textFile;
  if (reader.Path().empty() || !SameText(reader.Path(), path, engine.Codes())) {
    if (!reader.Open(engine.FileSystem(), path)) {
      line.SetResult(3, "TRUE");
      return;
    }
  }
  if (!reader.AtEnd()) line.SetResult(2, readAll ? reader.ReadRest() : reader.ReadLine());
  const bool atEnd = reader.AtEnd();
  if (atEnd) reader.Close();
  line.SetResult(3, BoolText(atEnd));
}

void WriteToTextFileCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string path = line.DoublyExpandedPath(1);
  if (SameText(engine.textFile.Path(), path, engine.Codes())) engine.textFile.Close();
  std::vector<std::string> lines =
      SplitLines(platform::ReadWholeFile(engine.FileSystem(), path).value_or(std::string()));
  std::string text = line.Expanded(2);
  if (line.ExpandedFlag(3)) {
    lines.insert(lines.begin(), std::move(text));
  } else {
    lines.push_back(std::move(text));
  }
  std::string bytes;
  for (const std::string& each : lines) bytes += each + "\r\n";
  // A read-only file is made writable first; what still fails is let go.
  engine.FileSystem().SetAttributes(path, platform::kAttrNormal);
  platform::WriteWholeFile(engine.FileSystem(), path, bytes);
}

void GetIniFileSettingsCommand(ScriptLine& line) {
  const std::string section = line.Path(3);
  const std::string key = line.Path(4);
  std::string value;
  if (!section.empty() && !key.empty()) {
    value = line.engine.Machine().IniFiles().ReadString(line.Path(2), section, key, "", kIniBufferSize);
  }
  line.SetResult(1, value);
}

void GetXmlFileSettingsCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const CodePage& cp = engine.Codes();
  std::string value;
  if (auto bytes = DocumentBytes(engine, line.DoublyExpandedPath(2))) {
    value = cp.FromUtf8(XmlElementValues(*bytes, cp.ToUtf8(line.DoublyExpandedPath(3)),
                                         cp.ToUtf8(line.Expanded(4))));
  }
  line.SetResult(1, value);
}

void EvaluateXPathQueryCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const CodePage& cp = engine.Codes();
  const int what = line.Integer(4);
  std::string value;
  if (auto bytes = DocumentBytes(engine, line.DoublyExpandedPath(1))) {
    value = cp.FromUtf8(XPathResults(*bytes, cp.ToUtf8(line.DoublyExpandedPath(2)), what));
  }
  line.SetResult(3, value);
}

}  // namespace qm
