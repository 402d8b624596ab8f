// The user closing the setup from outside while it runs (SIGINT or SIGTERM
// on the sandbox, the run's time limit): each wait of the engine asks for it
// and does the cancel its state allows; the main loop then ends the run.
#ifndef QUILLMARK_SCRIPT_CLOSE_REQUEST_H
#define QUILLMARK_SCRIPT_CLOSE_REQUEST_H

namespace qm {

class Engine;

// Whether the user closes the setup. The first time a close is seen, it is
// noted (the sandbox's journal: Run.Closed with the reason and exit code),
// the run's exit code becomes the close's, and the run is marked as
// closing; it stays so.
bool CloseRequested(Engine& engine);

}  // namespace qm

#endif
