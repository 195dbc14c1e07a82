#pragma once

namespace glanzer {

// What a capture takes.
enum class CaptureKind {
    Screen,       // the whole screen
    ActiveWindow, // the window the user works in, with its frame
    Region,       // a rectangle dragged on a frozen picture of the screen
    Scanner,      // a page from the scanner
};

} // namespace glanzer
