#pragma once

#include <QWidget>

namespace glanzer {

class LanguageTexts;

// Where the program hears no global keys (Wayland), the desktop runs it on its own shortcut:
// this says so in the options dialog and offers the command to bind, with a button that copies it.
class DesktopShortcutHint : public QWidget {
    Q_OBJECT
public:
    // What the desktop's shortcut runs: the open window captures as the key combination would.
    static constexpr const char16_t* command = u"glanzer --capture";

    enum Binding {
        ByUser, // the user binds the command in the desktop's settings
        Bound,  // the desktop's shortcut portal bound it; its settings change the keys
    };

    explicit DesktopShortcutHint(const LanguageTexts& texts, Binding binding = ByUser,
                                 QWidget* parent = nullptr);
};

} // namespace glanzer
