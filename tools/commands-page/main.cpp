// quillmark-commands-page: prints docs/commands.md, made from the command
// registry.
#include <iostream>

#include "commands_page.h"
#include "run/command_registry.h"

int main() {
  std::cout << qm::CommandsPage(qm::Commands());
  return 0;
}
