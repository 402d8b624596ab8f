#include "dialogs/dialog_pool.h"

namespace qm {

void DialogPool::Init(const std::string& supportFolder) {
  supportFolder_ = supportFolder;
  entries_.clear();
}

void DialogPool::Preload(const std::string& key, const std::string& file) {
  entries_.push_back({key, file});
}

void DialogPool::Free() { entries_.clear(); }

}  // namespace qm
