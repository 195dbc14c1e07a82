#pragma once

#include <optional>

namespace glanzer {

// Lets a command go on in the background after its caller has its answer, as xclip serves the
// clipboard after returning to the shell.
namespace BackgroundChild {

// Splits the program in two; call it before any thread or connection exists. In the parent it
// returns the exit code to end with: the one the child reports, or the child's own when it
// ends without reporting. In the child it returns none, and the program goes on with only the
// standard streams of what the caller handed down: any other descriptor (a lock, a pipe whose
// reader waits for its end) is closed.
std::optional<int> start();

// In the child: hands `exitCode` to the parent, which then ends, and leaves the caller's
// session, terminal, standard streams and working folder (for "/") so that nothing waits on
// them any more.
void detach(int exitCode);

} // namespace BackgroundChild

} // namespace glanzer
