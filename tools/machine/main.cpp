// quillmark-machine: what a sandbox machine does outside a run of the engine.
//
//   quillmark-machine restart [MACHINE]
//
// restarts the machine (MACHINE, else $QUILLMARK_MACHINE, else
// $HOME/.quillmark/machine) as Windows restarts: the delayed moves and
// deletes are carried out and the services marked for deletion removed.
// Exit code 0 when every operation was carried out, 1 when one failed (see
// the machine's journal), 2 for a wrong command line.
#include <cstdio>
#include <string>

#include "sandbox/machine_restart.h"

int main(int argc, char** argv) {
  using namespace qm::platform::sandbox;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command != "restart" || argc > 3) {
    std::fprintf(stderr, "usage: quillmark-machine restart [MACHINE]\n");
    return 2;
  }
  const std::string folder = argc > 2 ? argv[2] : MachineFolderFromEnvironment();
  SandboxPlatform machine(folder);
  const RestartResult result = RestartMachine(machine);
  std::printf("restarted %s: %d done, %d failed\n", machine.Folder().c_str(), result.done,
              result.failed);
  return result.failed == 0 ? 0 : 1;
}
