#pragma once

#include <QString>
#include <QStringView>

#include <span>

// The translatable texts: each key, where its text goes and its built-in French text.
namespace Lang {

enum class KeyUse {
    MainWindow,     // a text of the main window
    OptionsDialog,  // a text of the options dialog
    MailDialog,     // a text of the send-mail dialog
    Dialogs,        // a text of both the options and the send-mail dialogs
    Message,        // a message, looked up when it is shown
    ScannerDialogs, // a text of the scanner's dialogs, looked up when they open
    HelpPage,       // the file name of the user guide in that language
    AboutBox,       // a text of the About box
    SaveDialog,     // a file type or the file name the save dialog offers
};

struct KeyText {
    QStringView key;
    KeyUse use;
    QStringView french;
};

// Every key, in increasing order from "F100".
std::span<const KeyText> keyTable();

// The built-in French text of `key`; empty for a key that is not in the table.
QString builtInText(QStringView key);

} // namespace Lang
