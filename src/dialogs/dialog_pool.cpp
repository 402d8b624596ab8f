#include "dialogs/dialog_pool.h"

#include <stdexcept>

#include "dialogs/dialog_text.h"
#include "dialogs/form_text.h"
#include "engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

std::unique_ptr<DialogForm> LoadDialogForm(Engine& engine, const std::string& definitionPath) {
  auto bytes = platform::ReadWholeFile(engine.Files(), definitionPath);
  if (!bytes) throw std::runtime_error("Cannot open file \"" + definitionPath + "\"");
  std::unique_ptr<DialogForm> form =
      BuildDialogForm(LoadFormDefinition(*bytes, engine.Codes()), engine.Codes());
  form->dialog = DialogState{};
  form->SetStr("Hint", ExtractFileName(definitionPath));
  // A missing rules file leaves the dialog without rules.
  if (auto rules = platform::ReadWholeFile(engine.Files(), definitionPath + ".tulf")) {
    form->dialog.rulesText = TextLines(*rules);
  }
  return form;
}

}  // namespace

const std::string* DialogPool::CaptionTemplate(std::string_view key) const {
  auto found = captionTemplates_.find(UpperCase(key));
  return found == captionTemplates_.end() ? nullptr : &found->second;
}

const std::string& DialogPool::StoreCaptionTemplate(std::string_view key, std::string text) {
  return captionTemplates_.try_emplace(UpperCase(key), std::move(text)).first->second;
}

void InitDialogPool(Engine& engine, const std::string& supportFolder) {
  DialogPool& pool = engine.dialogs;
  pool.supportFolder_ = IncludeTrailingBackslash(supportFolder);
  pool.supportFolderBare_ = ExcludeTrailingBackslash(supportFolder);
  pool.recentre = true;
  pool.entries_.clear();
  pool.currentKey.clear();
  engine.variables.AssignVariable("ZELK_IsCancelled", "FALSE", "ShowDesign");
}

DialogForm& PreloadDialog(Engine& engine, const std::string& key,
                          const std::string& definitionPath) {
  std::unique_ptr<DialogForm> form = LoadDialogForm(engine, definitionPath);
  DialogPool& pool = engine.dialogs;
  const std::string stored = UpperCase(key);
  for (DialogPool::Entry& entry : pool.Entries()) {
    if (SameText(entry.key, stored)) {
      entry.form = std::move(form);
      return *entry.form;
    }
  }
  pool.Entries().push_back({stored, std::move(form)});
  return *pool.Entries().back().form;
}

DialogForm* FindDialog(Engine& engine, std::string_view key) {
  for (DialogPool::Entry& entry : engine.dialogs.Entries()) {
    if (SameText(entry.key, key)) return entry.form.get();
  }
  return nullptr;
}

void FreeDialogPool(Engine& engine) {
  DialogPool& pool = engine.dialogs;
  pool.entries_.clear();
  pool.captionTemplates_.clear();
  pool.currentKey.clear();
  pool.lastUnbound = nullptr;
}

}  // namespace qm
