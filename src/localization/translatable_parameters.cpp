/*
 * Maps a command name to the parameters it translates through one constant table, searched in
 * order. A parameter's slot is its position in that command's list, counted from 1.
 */
#include "localization/translatable_parameters.h"

#include <array>

namespace qm {
namespace {

struct TranslatedCommand {
  std::string_view command;       // compared exactly, as the dispatch does
  // Unlisted trailing elements are zero-initialized, so a list of up to five numbers ends at its
  // first 0.
  std::array<int, 5> parameters;  // 0 ends the list
};

constexpr TranslatedCommand kTranslated[] = {
    {"Set Variable", {2}},
    {"Localization Variable", {2}},
    {"If", {1, 3}},
    {"Else If", {1, 3}},
    {"While", {1, 3}},
    {"Until", {1, 3}},
    {"MessageBox", {1, 2}},
    {"MessageBalloon", {1, 2}},
    {"Define Component", {1, 3}},
    {"Get Component Space", {1}},
    {"Get Component State", {1}},
    {"Set Component State", {1}},
    {"Set Component Space", {1}},
    {"Set Component Choice", {1}},
    {"Set Component Visibility", {1}},
    {"Delete Component", {1}},
    {"Create Group", {2}},
    {"Create User", {2, 3, 9}},
    {"Create Share", {2, 3}},
    {"Delete Share", {1}},
    {"Set Access Control", {1, 6}},
    {"Create Media Center", {5}},
    {"System Restore", {4}},
    {"Create File Type", {1, 3}},
    {"Advertised File Type", {1, 3}},
    {"Create Shortcut", {2, 4}},
    {"Advertised Shortcut", {2, 4}},
    {"Schedule Task", {1}},
    {"Delete Scheduled Task", {1}},
    {"Control Service", {1}},
    {"Install Service", {4, 5, 6, 9, 10}},
    {"Get IIS Site Index", {1}},
    {"Create IIS Site", {1}},
    {"Create Virtual Folder", {1, 12, 13}},
};

}  // namespace

// The search is linear and the first entry with the exact name wins; an unknown command gets an
// empty span.
std::span<const int> TranslatedParameters(std::string_view command) {
  for (const TranslatedCommand& entry : kTranslated) {
    if (entry.command != command) continue;
    size_t count = 0;
    while (count < entry.parameters.size() && entry.parameters[count] != 0) ++count;
    // The span views the table, which has static storage, so it stays valid for the whole run.
    return std::span<const int>(entry.parameters.data(), count);
  }
  return {};
}

int TranslationSlot(std::string_view command, int parameter) {
  std::span<const int> parameters = TranslatedParameters(command);
  for (size_t i = 0; i < parameters.size(); ++i) {
    // Example: "Create User" lists {2, 3, 9}; parameter 9 sits at index 2, so its slot is 3, while
    // parameter 4 gives 0.
    if (parameters[i] == parameter) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace qm
