/*
 * Reads translations.txt line by line. Bracketed lines open blocks naming a script line parameter,
 * a localization variable or a dialog control, and the other lines are "key = text" entries for
 * the latest block. Before the first block, only the languages declaration is allowed. After
 * reading, the blocks become rows, where each script line expands to one row per translated slot,
 * and the rows become column files that stay aligned line by line. Blocks, the languages in
 * first-written spelling and whether languages were declared are kept in the reader and build up
 * as lines arrive, so Read runs once per reader.
 */
#include "translations_reader.h"

#include <map>
#include <optional>

#include "run/command_registry.h"
#include "localization/translation_tables.h"
#include "pack_error.h"
#include "project.h"
#include "script/variable_store.h"
#include "text/text.h"

namespace qm::pack {
namespace {

// The parameters a command translates, in slot order; none for a name the
// engine does not know.
ParameterNumbers TranslatedParameters(std::string_view command) {
  const CommandInfo* row = Commands().Find(command);
  return row ? row->translated : ParameterNumbers();
}

// The entry key that sets a block's original text instead of a translation.
constexpr const char* kOriginalKey = "original";

// Strips only spaces and tabs, from both ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One table row: the dialog and key columns, the original text and its
// translations by language.
struct Row {
  std::string dialog;
  std::string key;
  std::string original;
  std::map<std::string, std::string> translations;  // language, as first written
};

// One bracketed section and the entries under it; which fields matter depends on kind.
struct Block {
  ProjectLine header;
  enum Kind { kLine, kVariable, kDialog } kind = kLine;
  size_t line = 0;  // kLine: the script line and the parameter's slot
  int slot = 0;
  std::string name;     // kVariable: the variable; kDialog: the definition file
  std::string control;  // kDialog
  // Set only by an "original = ..." entry; otherwise the text is taken from the script when rows
  // are built.
  std::optional<std::string> original;
  std::vector<std::pair<std::string, std::string>> texts;  // language, text
};

class TranslationsReader {
 public:
  // Keeps references to the input and its code page, so both must outlive the reader.
  explicit TranslationsReader(const TranslationInput& input) : in_(input), cp_(*input.cp) {}

  std::vector<GeneratedFile> Read(const std::filesystem::path& folder) {
    for (const ProjectLine& line :
         ReadProjectLines(folder / kTranslationsFile, kTranslationsFile, true)) {
      // A line is a block header only when, after trimming, it is wrapped in brackets; any other
      // line is an entry of the block before it.
      const std::string_view text = Trimmed(line.text);
      if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        OpenBlock(line, text.substr(1, text.size() - 2));
      } else {
        Entry(line);
      }
    }
    // Without blocks there is nothing to tabulate, even if languages were declared.
    if (blocks_.empty()) return {};
    CheckFileName(in_.title, blocks_.front().header, "the product title");
    // The default language is added even when the declaration left it out, so it always gets a
    // table.
    if (!in_.defaultLanguage.empty()) Language(in_.defaultLanguage, blocks_.front().header, true);
    return Tables(Rows());
  }

 private:
  std::string Decode(std::string_view field, const ProjectLine& line) {
    return DecodeField(field, line, cp_);
  }

  void OpenBlock(const ProjectLine& line, std::string_view inner) {
    // The part before the first '|' holds the kind and its argument, split at the first space:
    // "line main.qms:12 | 2" gives kind "line", argument "main.qms:12" and a second field "2".
    std::vector<std::string> fields = SplitFields(inner, '|');
    const std::string head = Decode(fields[0], line);
    const size_t blank = head.find(' ');
    const std::string kind = head.substr(0, blank);
    const std::string argument =
        blank == std::string::npos ? std::string() : std::string(Trimmed(head.substr(blank + 1)));
    Block block;
    block.header = line;
    if (kind == "line" && fields.size() == 2 && !argument.empty()) {
      block.kind = Block::kLine;
      // The resolver reports a bad reference itself; the index it returns is used directly into
      // the script lines.
      block.line = in_.resolve(argument, line);
      const TranslatableLine& script = (*in_.lines)[block.line];
      const std::string number = Decode(fields[1], line);
      const std::optional<int32_t> parameter = ParseInt32(number);
      // Any character other than a digit is refused, so signs are rejected as well.
      if (!parameter || number.find_first_not_of("0123456789") != std::string::npos) {
        line.Fail("\"" + number + "\" is not a parameter number");
      }
      // The slot is the parameter's 1-based position among those the command translates: if the
      // command translates 2 and 4, parameter 4 is slot 2. A slot of 0 means the parameter is not
      // among them.
      block.slot = TranslatedParameters(script.command).PositionOf(*parameter);
      if (block.slot == 0) line.Fail(UntranslatedParameter(script.command, *parameter));
      if (static_cast<size_t>(*parameter) > script.parameters->size()) {
        line.Fail("the line has no parameter " + number);
      }
    } else if (kind == "variable" && fields.size() == 1 && !argument.empty()) {
      block.kind = Block::kVariable;
      block.name = argument;
    } else if (kind == "dialog" && fields.size() == 2 && !argument.empty()) {
      block.kind = Block::kDialog;
      block.name = argument;
      block.control = Decode(fields[1], line);
      if (block.control.empty()) line.Fail("the dialog text has no control name");
    } else {
      line.Fail(
          "expected [line <script line> | <parameter>], [variable <name>] or "
          "[dialog <file> | <control>]");
    }
    // No two blocks may target the same text; the error points at the earlier block's 1-based
    // line.
    for (const Block& other : blocks_) {
      if (SameTarget(other, block)) {
        line.Fail("the text is translated already at line " +
                  std::to_string(other.header.number + 1));
      }
    }
    blocks_.push_back(std::move(block));
  }

  bool SameTarget(const Block& a, const Block& b) const {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Block::kLine:
        return a.line == b.line && a.slot == b.slot;
      case Block::kVariable:
        // Variable names, dialog files and control names are compared with the code page's
        // SameText; script lines are compared by index and slot.
        return SameText(a.name, b.name, cp_);
      default:
        return SameText(a.name, b.name, cp_) && SameText(a.control, b.control, cp_);
    }
  }

  static std::string UntranslatedParameter(const std::string& command, int parameter) {
    std::string message = "parameter " + std::to_string(parameter) + " of \"" + command + "\" is";
    const ParameterNumbers numbers = TranslatedParameters(command);  // the span reads into it
    std::span<const uint8_t> translated = numbers.All();
    if (translated.empty()) return message + " not translated: the command translates nothing";
    message += " not translated; it translates parameter";
    // Lists the translated numbers, as in "...; it translates parameter 2, 4".
    for (size_t i = 0; i < translated.size(); ++i) {
      message += (i == 0 ? " " : ", ") + std::to_string(translated[i]);
    }
    return message;
  }

  void Entry(const ProjectLine& line) {
    // At most two fields, so a translation may itself contain '='.
    std::vector<std::string> fields = SplitFields(line.text, '=', 2);
    if (fields.size() != 2) line.Fail("expected \"language = text\"");
    const std::string key = Decode(fields[0], line);
    const std::string value = Decode(fields[1], line);
    // Before the first block, only the languages declaration may appear; each declaration line
    // adds its comma-separated names.
    if (blocks_.empty()) {
      if (key != "languages") line.Fail("expected \"languages = ...\" or a [block]");
      for (const std::string& name : Split(value, ",")) Language(Trim(name), line, true);
      // Once languages are declared, translations may use only declared languages; without a
      // declaration, each new language key adds a language.
      declared_ = true;
      return;
    }
    Block& block = blocks_.back();
    if (key == kOriginalKey) {
      if (block.original) line.Fail("the original text is given twice");
      block.original = value;
      return;
    }
    // Language returns the first-written spelling, so keys that SameText treats as equal count as
    // the same language in the duplicate check.
    const std::string language = Language(key, line, !declared_);
    for (const auto& [known, text] : block.texts) {
      if (known == language) line.Fail("the text is translated to " + language + " twice");
    }
    block.texts.emplace_back(language, value);
  }

  static void CheckFileName(const std::string& name, const ProjectLine& line,
                            const std::string& what) {
    // Refuses an empty name or one containing a character Windows forbids in file names, since
    // each such name becomes a file in the package.
    if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
      line.Fail(what + " \"" + name + "\" cannot name a file of the package");
    }
  }

  // The language as first written; a new one is added when allowed.
  std::string Language(const std::string& name, const ProjectLine& line, bool addNew) {
    for (const std::string& known : languages_) {
      if (SameText(known, name, cp_)) return known;
    }
    if (!addNew) line.Fail("\"" + name + "\" is not one of the declared languages");
    CheckFileName(name, line, "the language");
    // The engine ignores these names among the translation tables.
    if (SameText(name, "Map", cp_) || SameText(name, "Original", cp_) ||
        FindText(name, "shared", cp_) != std::string::npos) {
      line.Fail("\"" + name + "\" cannot be a language name");
    }
    languages_.push_back(name);
    return name;
  }

  std::string DefaultOriginal(const Block& block) {
    if (block.kind == Block::kLine) {
      const TranslatableLine& script = (*in_.lines)[block.line];
      const ParameterNumbers parameters = TranslatedParameters(script.command);
      // The slot is a 1-based index into the translated parameter numbers, and that number is a
      // 1-based index into the line's parameters: slot 2 of a command translating 2 and 4 reads
      // parameters[3].
      const int parameter = parameters.All()[static_cast<size_t>(block.slot - 1)];
      return (*script.parameters)[static_cast<size_t>(parameter - 1)];
    }
    if (block.kind == Block::kVariable) {
      for (const TranslatableLine& script : *in_.lines) {
        // Only "Localization Variable" lines with at least a name and a value are considered.
        if (script.command != "Localization Variable" || script.parameters->size() < 2) continue;
        const std::string& name = (*script.parameters)[0];
        std::string bare = StripDollars(name);
        // A name is compared without its dollar signs, or whole when stripping them leaves
        // nothing.
        if (SameText(bare.empty() ? name : bare, block.name, cp_)) return (*script.parameters)[1];
      }
      block.header.Fail("no \"Localization Variable\" line sets " + block.name +
                        ": give its original text");
    }
    // Dialog texts have no source in the script, so their original must be given.
    block.header.Fail("a dialog text needs its original text");
  }

  Row RowOf(const Block& block) {
    Row row;
    row.original = block.original ? *block.original : DefaultOriginal(block);
    // Translations are keyed by the language's first-written spelling, the same strings Tables
    // looks up in languages_.
    for (const auto& [language, text] : block.texts) row.translations[language] = text;
    return row;
  }

  // The rows in the order the blocks first name their texts; a script
  // line's translated parameters take consecutive rows by slot, the first
  // carrying the line's key, untranslated slots standing for themselves.
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    // done marks line blocks already gathered into an earlier line's group, so each script line
    // yields its rows once, at the place of its first block.
    std::vector<bool> done(blocks_.size(), false);
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (done[i]) continue;
      const Block& block = blocks_[i];
      if (block.kind != Block::kLine) {
        Row row = RowOf(block);
        row.key =
            block.kind == Block::kVariable ? LocalizationVariableKey(block.name) : block.control;
        if (block.kind == Block::kDialog) row.dialog = block.name;
        rows.push_back(std::move(row));
        continue;
      }
      std::map<int, size_t> slots;
      // Later blocks for the same line join this group keyed by slot; the map keeps the slots in
      // ascending order.
      for (size_t j = i; j < blocks_.size(); ++j) {
        if (blocks_[j].kind == Block::kLine && blocks_[j].line == block.line) {
          slots[blocks_[j].slot] = j;
          done[j] = true;
        }
      }
      const TranslatableLine& script = (*in_.lines)[block.line];
      // Rows run from slot 1 to the highest slot given: blocks for slots 1 and 3 give three rows.
      // The slot 2 row comes from a block with no translations, which repeats the parameter's text
      // in every language.
      const int lastSlot = slots.rbegin()->first;
      for (int slot = 1; slot <= lastSlot; ++slot) {
        Block itself;
        itself.kind = Block::kLine;
        itself.line = block.line;
        itself.slot = slot;
        itself.header = block.header;
        auto found = slots.find(slot);
        Row row = RowOf(found == slots.end() ? itself : blocks_[found->second]);
        // Only the first row carries the line's identifier; the other rows have an empty key.
        if (slot == 1) row.key = script.identifier;
        rows.push_back(std::move(row));
      }
    }
    return rows;
  }

  std::vector<GeneratedFile> Tables(const std::vector<Row>& rows) {
    std::string map, keys, originals;
    std::vector<std::string> columns(languages_.size());
    for (const Row& row : rows) {
      // Every row adds one CRLF-ended line to each file, so line n of every table describes the
      // same text.
      map += row.dialog + "\r\n";
      keys += row.key + "\r\n";
      originals += row.original + "\r\n";
      for (size_t i = 0; i < languages_.size(); ++i) {
        auto found = row.translations.find(languages_[i]);
        // A missing translation falls back to the original text.
        columns[i] += (found == row.translations.end() ? row.original : found->second) + "\r\n";
      }
    }
    // File names are converted to UTF-8 for the archive, while the contents stay in the package's
    // code page.
    std::vector<GeneratedFile> files = {
        {std::string(kDialogColumnFile), map},
        {cp_.ToUtf8(in_.title) + std::string(kMatrixExtension), keys},
        {std::string(kOriginalColumnFile), originals},
    };
    for (size_t i = 0; i < languages_.size(); ++i) {
      files.push_back({std::string(kTranslationsPrefix) + cp_.ToUtf8(languages_[i]), columns[i]});
    }
    return files;
  }

  const TranslationInput& in_;
  const CodePage& cp_;
  std::vector<Block> blocks_;
  std::vector<std::string> languages_;
  // Set by the languages declaration; after it, unknown language keys fail.
  bool declared_ = false;
};

}  // namespace

std::vector<GeneratedFile> ReadTranslations(const std::filesystem::path& folder,
                                            const TranslationInput& input) {
  // A fresh reader is made for each call, so no state carries over between folders.
  return TranslationsReader(input).Read(folder);
}

}  // namespace qm::pack
