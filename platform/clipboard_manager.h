#pragma once

namespace glanzer {

// The desktop's clipboard manager: a program that keeps the clipboard's content once the
// program that put it there ends (the CLIPBOARD_MANAGER selection of freedesktop.org).
namespace ClipboardManager {

// Whether one runs on the display. Qt hands it the clipboard by itself when the application
// ends owning it (SAVE_TARGETS).
bool present();

} // namespace ClipboardManager

} // namespace glanzer
