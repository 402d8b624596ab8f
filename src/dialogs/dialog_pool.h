// The pool of wizard dialogs, keyed by the 0-based line index of their
// "Display Dialog" line, preloaded once before the script runs.
#ifndef QUILLMARK_DIALOGS_DIALOG_POOL_H
#define QUILLMARK_DIALOGS_DIALOG_POOL_H

#include <string>
#include <vector>

namespace qm {

class DialogPool {
 public:
  struct Entry {
    std::string key;   // decimal line index
    std::string file;  // the definition file, <support folder><name>.dfm
  };

  void Init(const std::string& supportFolder);
  void Preload(const std::string& key, const std::string& file);
  void Free();

  const std::vector<Entry>& Entries() const { return entries_; }
  const std::string& SupportFolder() const { return supportFolder_; }

 private:
  std::string supportFolder_;
  std::vector<Entry> entries_;
};

}  // namespace qm

#endif
