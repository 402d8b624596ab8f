// The engine executable: the machine of this build, one engine, the
// bootstrap.
#include "bootstrap/bootstrap.h"
#include "script/engine.h"
#include "platform/platform.h"

int main() {
  auto machine = qm::platform::CreatePlatform();
  qm::Engine engine(*machine);
  return qm::RunBootstrap(engine);
}
