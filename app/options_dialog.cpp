/*
 * Runs the options dialog, a fixed-size grid holding the capture keys with the screen extent, the
 * mail server and sender, a mail connection box, and Ok and Cancel buttons. The constructor builds
 * the widgets with French captions, fills them from the settings store and centres the dialog on
 * its screen. Each time the dialog is shown or activated, the current language's texts are put
 * over the captions, until one attempt fails. Ok runs `store`, which checks the connection values,
 * writes every field, emits the combination and mail signals, and then closes, at once or after
 * the secret store has answered for a new password.
 */
#include "app/options_dialog.h"

#include "app/mail_connection_box.h"
#include "app/settings.h"
#include "capture/key_combination.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "lang/list_width.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace glanzer {

namespace {

// The size the dialog opens at; it is larger only where its texts need more room.
constexpr QSize designedSize(618, 298);

// The rows of the dialog's grid: the keys, a note the desktop may add, the mail settings with the
// connection beside them, the buttons.
enum Row { keysRow, noteRow, mailRow, buttonsRow, rowCount };

// Returns the same widget, so creating, naming and assigning fit in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Replaces the entries and selects the stored one; when `listPosition` yields no position, index
// -1 leaves the list with no current item.
void fillList(QComboBox* list, const QStringList& items, const QString& stored) {
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(Settings::listPosition(stored, list->count()).value_or(-1));
}

} // namespace

OptionsDialog::OptionsDialog(SettingsStore settings, const LanguageTexts& texts, QWidget* parent)
    : QDialog(parent)
    , m_settings(std::move(settings))
    , m_texts(texts) {
    setObjectName(QStringLiteral("optionsDialog"));
    // Cancel, the close box and `store` all end in close, which deletes the dialog, so holders
    // must keep it through a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf16(Settings::productName));
    // A fixed tool window with a close box only, kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // French captions come first; `applyTexts` puts the selected language's texts over them when
    // the dialog is shown.
    m_keyFrame = named(new QGroupBox(Lang::frenchText(Lang::TextKey::Options), this), "keyFrame");
    m_keyLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::CaptureKeys), m_keyFrame), "keyLabel");
    m_modifier1List = named(new QComboBox(m_keyFrame), "keyModifier1List");
    auto* plus1 = named(new QLabel(QStringLiteral("+"), m_keyFrame), "keyPlus1");
    m_modifier2List = named(new QComboBox(m_keyFrame), "keyModifier2List");
    auto* plus2 = named(new QLabel(QStringLiteral("+"), m_keyFrame), "keyPlus2");
    m_letterList = named(new QComboBox(m_keyFrame), "keyLetterList");
    auto* keyParts = new QHBoxLayout;
    // The casts give the initializer list one element type; the order makes the row read as
    // modifier + modifier + letter.
    for (QWidget* part : {static_cast<QWidget*>(m_modifier1List), static_cast<QWidget*>(plus1),
                          static_cast<QWidget*>(m_modifier2List), static_cast<QWidget*>(plus2),
                          static_cast<QWidget*>(m_letterList)})
        keyParts->addWidget(part);
    plus1->setAlignment(Qt::AlignCenter);
    plus2->setAlignment(Qt::AlignCenter);
    keyParts->addStretch(1);
    m_extentLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::ScreenCaptureExtent), m_keyFrame),
                          "screenExtentLabel");
    m_extentList = named(new QComboBox(m_keyFrame), "screenExtentList");
    // The entry order must match `ScreenExtent`, because the index is used as `int(extent)` here,
    // in `applyTexts` and in `store`.
    m_extentList->addItems(
        {Lang::frenchText(Lang::TextKey::WholeDesktop), Lang::frenchText(Lang::TextKey::ScreenUnderPointer)});
    // The label's mnemonic moves the focus to the list.
    m_extentLabel->setBuddy(m_extentList);
    auto* extentParts = new QHBoxLayout;
    extentParts->addWidget(m_extentLabel);
    extentParts->addWidget(m_extentList);
    extentParts->addStretch(1);
    auto* keyLayout = new QVBoxLayout(m_keyFrame);
    keyLayout->addWidget(m_keyLabel);
    keyLayout->addLayout(keyParts);
    keyLayout->addSpacing(8);
    keyLayout->addLayout(extentParts);
    keyLayout->addStretch(1);

    m_mailFrame = named(new QGroupBox(Lang::frenchText(Lang::TextKey::MailSettings), this), "mailFrame");
    m_serverLabel =
        named(new QLabel(Lang::frenchText(Lang::TextKey::SmtpServer), m_mailFrame), "smtpServerLabel");
    m_serverField = named(new QLineEdit(m_mailFrame), "smtpServerField");
    m_senderLabel =
        named(new QLabel(Lang::frenchText(Lang::TextKey::SenderAddress), m_mailFrame), "senderLabel");
    m_senderField = named(new QLineEdit(m_mailFrame), "senderField");
    auto* mailLayout = new QVBoxLayout(m_mailFrame);
    mailLayout->addWidget(m_serverLabel);
    mailLayout->addWidget(m_serverField);
    mailLayout->addSpacing(12);
    mailLayout->addWidget(m_senderLabel);
    mailLayout->addWidget(m_senderField);
    mailLayout->addStretch(1);
    m_connection = named(new MailConnectionBox(this), "mailConnectionBox");

    // The Ok caption is a fixed literal, and `applyTexts` never changes it.
    m_okButton = named(new QPushButton(QStringLiteral("Ok"), this), "okButton");
    m_cancelButton = named(new QPushButton(Lang::frenchText(Lang::TextKey::Cancel), this), "cancelButton");
    m_okButton->setDefault(true);
    // Ok writes nothing until the connection values pass, while Cancel closes without writing
    // anything.
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::store);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addSpacing(24);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);

    // The note row stays empty until `addBelowCombination` fills it.
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_keyFrame, keysRow, 0);
    m_layout->addWidget(m_mailFrame, mailRow, 0);
    m_layout->addWidget(m_connection, mailRow, 1, Qt::AlignBottom);
    m_layout->addLayout(buttons, buttonsRow, 0);
    // The designed size at least, and what the texts need beyond it; no resizing by hand.
    const QMargins margins = m_layout->contentsMargins();
    // The spacer spans every row and both columns. With 8-pixel margins it asks for 618-16 = 602
    // by 298-16 = 282, so the whole dialog is at least 618×298.
    m_layout->addItem(new QSpacerItem(designedSize.width() - margins.left() - margins.right(),
                                      designedSize.height() - margins.top() - margins.bottom(),
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      0, 0, rowCount, 2);
    // The dialog's size follows the layout's size hint, so longer texts enlarge it and the user
    // cannot resize it.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    // The values are loaded before the layout is activated, so the widened lists count in the size
    // that is centred on the screen's available area.
    loadStoredValues();
    m_layout->activate();
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())
             .topLeft());
}

// The note spans both columns under the keys. It is shown explicitly because a widget added to an
// already visible dialog would stay hidden.
void OptionsDialog::addBelowCombination(QWidget* note) {
    m_layout->addWidget(note, noteRow, 0, 1, 2);
    note->show();
}

// The lists are only disabled, so they still show the stored values, and `store` still writes
// them.
void OptionsDialog::setCombinationFromDesktop() {
    for (QComboBox* list : {m_modifier1List, m_modifier2List, m_letterList})
        list->setEnabled(false);
}

void OptionsDialog::loadStoredValues() {
    m_serverField->setText(m_settings.read(Settings::mailSmtp));
    m_senderField->setText(m_settings.read(Settings::mailEnvoiDe));
    m_connection->load(m_settings);
    // The three lists each take the stored index from their own setting, then each is widened to
    // its filled entries.
    const Settings::CombinationLists lists = Settings::combinationLists();
    fillList(m_modifier1List, lists.modifier1, m_settings.read(Settings::cle1));
    fillList(m_modifier2List, lists.modifier2, m_settings.read(Settings::cle2));
    fillList(m_letterList, lists.letter, m_settings.read(Settings::cle3));
    for (QComboBox* list : {m_modifier1List, m_modifier2List, m_letterList})
        widenToEntries(*list);
    // The stored text becomes a `ScreenExtent`, whose value is the list index.
    m_extentList->setCurrentIndex(
        int(Settings::screenExtentFromStored(m_settings.read(Settings::screenExtent))));
}

// After one failed application, later shows and activations leave the captions as they are.
bool OptionsDialog::event(QEvent* event) {
    // On Show too: the window must appear in the current language, not wait for the window
    // manager to activate it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && !m_languageFailed)
        applyTexts();
    return QDialog::event(event);
}

// Each target pairs a text key with a setter that reports whether it took the text.
void OptionsDialog::applyTexts() {
    const auto caption = [](Lang::TextKey key, auto* widget) {
        return Lang::TextTarget{key, [widget](const QString& text) {
                                    widget->setText(text);
                                    return true;
                                }};
    };
    const auto title = [](Lang::TextKey key, QGroupBox* box) {
        return Lang::TextTarget{key, [box](const QString& text) {
                                    box->setTitle(text);
                                    return true;
                                }};
    };
    const auto entry = [this](Lang::TextKey key, ScreenExtent extent) {
        return Lang::TextTarget{key, [this, extent](const QString& text) {
                                    m_extentList->setItemText(int(extent), text);
                                    return true;
                                }};
    };
    // A button without a caption could not be told from the other one.
    const Lang::TextTarget cancel{Lang::TextKey::Cancel, [this](const QString& text) {
                                      if (text.trimmed().isEmpty())
                                          return false;
                                      m_cancelButton->setText(text);
                                      return true;
                                  }};
    // A false result sets `m_languageFailed`, which stops `event` from calling this again.
    m_languageFailed = !m_texts.applyTo(
        *this,
        {title(Lang::TextKey::Options, m_keyFrame), caption(Lang::TextKey::CaptureKeys, m_keyLabel), cancel,
         title(Lang::TextKey::MailSettings, m_mailFrame), caption(Lang::TextKey::SmtpServer, m_serverLabel),
         caption(Lang::TextKey::SenderAddress, m_senderLabel),
         caption(Lang::TextKey::ScreenCaptureExtent, m_extentLabel),
         entry(Lang::TextKey::WholeDesktop, ScreenExtent::WholeDesktop),
         entry(Lang::TextKey::ScreenUnderPointer, ScreenExtent::MonitorUnderPointer)});
    // The extent entries may have changed length, so the list is widened again; the connection box
    // takes its texts separately.
    widenToEntries(*m_extentList);
    m_connection->applyTexts(m_texts);
}

void OptionsDialog::showWarning(const QString& text, const char* name) {
    // `open` is window-modal and returns at once, and the box deletes itself when answered. Its
    // object name tells the two warnings apart.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void OptionsDialog::store() {
    // Bad connection values are refused with the fields as typed.
    if (const QString error = m_connection->validationError(m_texts); !error.isEmpty()) {
        showWarning(error, "connectionError");
        return;
    }
    // A list left without a selection stores -1, which reads back as no selection.
    const QString modifier1 = QString::number(m_modifier1List->currentIndex());
    const QString modifier2 = QString::number(m_modifier2List->currentIndex());
    const QString letter = QString::number(m_letterList->currentIndex());
    // Every value is written before the signals, so receivers reading the store see the new
    // values.
    m_settings.write(Settings::cle1, modifier1);
    m_settings.write(Settings::cle2, modifier2);
    m_settings.write(Settings::cle3, letter);
    m_settings.write(Settings::screenExtent,
                     Settings::storedScreenExtent(static_cast<ScreenExtent>(m_extentList->currentIndex())));
    m_settings.write(Settings::mailSmtp, m_serverField->text());
    m_settings.write(Settings::mailEnvoiDe, m_senderField->text());
    m_connection->store(m_settings);
    // The combination is rebuilt from the same index strings that were just written.
    emit combinationChosen(Settings::combinationFromStored(modifier1, modifier2, letter));
    emit mailSettingsStored();
    // Without a new password the dialog closes here, after its settings are stored.
    if (!m_connection->hasNewPassword()) {
        close();
        return;
    }
    // The dialog stays until the store has the password, or has said why not.
    const QString refused = m_texts.text(Lang::TextKey::PasswordStoreFailed);
    // On success the dialog closes; on error Ok is enabled again and the dialog stays, with a
    // warning that joins the language's text and the store's reason.
    const auto done = [this, refused](const QString& error) {
        m_okButton->setEnabled(true);
        if (error.isEmpty()) {
            close();
            return;
        }
        showWarning(refused + QStringLiteral("\r\n") + error, "passwordStoreError");
    };
    // With no secret store the other settings stay written and the signals have gone out; only the
    // password fails, and the dialog stays open.
    if (m_secrets == nullptr) {
        done(QStringLiteral("No secret store is available."));
        return;
    }
    // Ok is disabled until `done` runs, so no second store can start while one is waiting.
    m_okButton->setEnabled(false);
    m_connection->storePassword(*m_secrets, m_serverField->text(), done);
}

} // namespace glanzer
