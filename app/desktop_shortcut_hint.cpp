/*
 * Builds the options dialog's shortcut hint. It always shows a wrapped explanation. When the user
 * must bind the key themselves, it also shows a read-only field with the capture command and a
 * button that copies that command to the clipboard. Both layouts are zero-margin grids, so the
 * hint sits flush inside the dialog.
 */
#include "app/desktop_shortcut_hint.h"

#include "lang/key_table.h"
#include "lang/language_texts.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace glanzer {

DesktopShortcutHint::DesktopShortcutHint(const LanguageTexts& texts, Binding binding, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("desktopShortcutHint"));
    // The binding picks the text: DesktopShortcutHint when the user binds the key,
    // DesktopShortcutBound when the portal has already bound it.
    auto* explanation = new QLabel(texts.text(binding == ByUser ? Lang::TextKey::DesktopShortcutHint
                                                                : Lang::TextKey::DesktopShortcutBound),
                                   this);
    explanation->setObjectName(QStringLiteral("shortcutExplanation"));
    explanation->setWordWrap(true);
    if (binding == Bound) {
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(explanation, 0, 0);
        // A bound shortcut leaves nothing to copy, so the constructor stops here before it makes
        // the field and the button.
        return;
    }
    auto* commandField = new QLineEdit(QString::fromUtf16(command), this);
    commandField->setObjectName(QStringLiteral("shortcutCommand"));
    commandField->setReadOnly(true);
    auto* copyButton = new QPushButton(texts.text(Lang::TextKey::CopyCommand), this);
    copyButton->setObjectName(QStringLiteral("copyShortcutCommand"));
    connect(copyButton, &QPushButton::clicked, this,
            [] { QGuiApplication::clipboard()->setText(QString::fromUtf16(command)); });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The explanation spans both columns above the row that holds the field and the button.
    layout->addWidget(explanation, 0, 0, 1, 2);
    layout->addWidget(commandField, 1, 0);
    layout->addWidget(copyButton, 1, 1);
}

} // namespace glanzer
