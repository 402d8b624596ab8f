// translations.txt: the package's texts in its languages, one block per
// text. The builder turns it into the row-aligned tables the engine reads
// from the support folder (translations.Map, <title>.mtx,
// translations.Original and one translations.<language> per language).
#ifndef QUILLMARK_TOOLS_PACK_TRANSLATIONS_READER_H
#define QUILLMARK_TOOLS_PACK_TRANSLATIONS_READER_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "project_text.h"
#include "text/code_page.h"

namespace qm::pack {

// A file the builder adds to the resource archive beside support/.
struct GeneratedFile {
  std::string name;   // UTF-8, relative to the archive root
  std::string bytes;  // in the package's code page
};

// What the reader needs to know of a script line.
struct TranslatableLine {
  std::string identifier;
  std::string command;
  const std::vector<std::string>* parameters = nullptr;
};

// A line reference ("main.qms:12", "{identifier}", "#3") to a line index;
// fails with the line's location otherwise.
using LineResolver = std::function<size_t(const std::string& reference, const ProjectLine& at)>;

struct TranslationInput {
  const std::vector<TranslatableLine>* lines = nullptr;
  LineResolver resolve;
  std::string title;            // names <title>.mtx
  std::string defaultLanguage;  // always has a table
  const CodePage* cp = nullptr;
};

// The tables of translations.txt in `folder`; none when the file is missing
// or holds no text.
std::vector<GeneratedFile> ReadTranslations(const std::filesystem::path& folder,
                                            const TranslationInput& input);

}  // namespace qm::pack

#endif
