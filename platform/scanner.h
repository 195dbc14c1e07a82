#pragma once

class QWidget;

// The scanner library. Its operations keep the names and status codes the capture code
// relies on; until a scanner backend is built in, every call fails.
namespace Scanner {

// Initialises the library for the window `owner`. Zero on success.
long FTW_Init(QWidget* owner, int mode);

} // namespace Scanner
