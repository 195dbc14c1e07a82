#pragma once

#include <cstddef>

namespace glanzer {

// The process's standard input, output and error, as the caller handed them over.
namespace StandardStreams {

// Opens on /dev/null each of the standard descriptors 0, 1 and 2 that the caller left closed.
// Call it first thing in main(): a file or socket opened before would take the free number,
// and whatever is then written to that stream would go into it (an X connection, a picture).
// Remembers which ones were closed.
void openClosedOnNull();

// Whether standard output was closed when the program started (see openClosedOnNull()).
bool outputWasClosed();

// Writes `size` bytes to standard output without any buffer in between, so that a failure
// is known at once. Returns 0, or the system's error number: EBADF when the caller had closed
// standard output, ENOSPC, EPIPE when the reader has gone (SIGPIPE must then be ignored).
int writeToOutput(const void* data, std::size_t size);

} // namespace StandardStreams

} // namespace glanzer
