#include "app/options_dialog.h"

#include "app/key_row_layout.h"
#include "app/mail_connection_box.h"
#include "app/settings.h"
#include "capture/key_combination.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "platform/screen_centre.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// The dialog's outer size; the window manager's frame comes on top of it.
constexpr int widthTwips = 9270;
constexpr int heightTwips = 4470;

template <typename W> W* place(W* widget, const char* name, const QRect& where) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(where);
    return widget;
}

QLabel* label(const QString& text, QWidget* parent, const char* name, const QRect& where) {
    return place(new QLabel(text, parent), name, where);
}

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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf16(Settings::productName));
    // A fixed tool window with a close box only, kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips::toPixels(widthTwips), Twips::toPixels(heightTwips));

    m_keyFrame =
        place(new QGroupBox(Lang::builtInText(u"F119"), this), "keyFrame", Twips::rect(120, 120, 4455, 1335));
    m_keyLabel = label(Lang::builtInText(u"F120"), m_keyFrame, "keyLabel", Twips::rect(120, 360, 4215, 255));
    m_modifier1List = place(new QComboBox(m_keyFrame), "keyModifier1List", Twips::rect(600, 720, 855, 315));
    auto* plus1 = label(QStringLiteral("+"), m_keyFrame, "keyPlus1", Twips::rect(1440, 750, 375, 255));
    m_modifier2List = place(new QComboBox(m_keyFrame), "keyModifier2List", Twips::rect(1800, 720, 855, 315));
    auto* plus2 = label(QStringLiteral("+"), m_keyFrame, "keyPlus2", Twips::rect(2640, 750, 375, 255));
    m_letterList = place(new QComboBox(m_keyFrame), "keyLetterList", Twips::rect(3000, 720, 855, 315));
    plus1->setAlignment(Qt::AlignCenter);
    plus2->setAlignment(Qt::AlignCenter);

    m_mailFrame = place(new QGroupBox(Lang::builtInText(u"F129"), this), "mailFrame",
                        Twips::rect(120, 1560, 4455, 2055));
    m_serverLabel =
        label(Lang::builtInText(u"F130"), m_mailFrame, "smtpServerLabel", Twips::rect(120, 360, 4095, 255));
    m_serverField = place(new QLineEdit(m_mailFrame), "smtpServerField", Twips::rect(120, 600, 4215, 315));
    m_senderLabel =
        label(Lang::builtInText(u"F131"), m_mailFrame, "senderLabel", Twips::rect(120, 1200, 4215, 255));
    m_senderField = place(new QLineEdit(m_mailFrame), "senderField", Twips::rect(120, 1440, 4215, 315));
    m_connection =
        place(new MailConnectionBox(this), "mailConnectionBox", Twips::rect(4695, 1800, 4455, 1815));

    m_okButton =
        place(new QPushButton(QStringLiteral("Ok"), this), "okButton", Twips::rect(1080, 3840, 975, 495));
    m_cancelButton = place(new QPushButton(Lang::builtInText(u"F121"), this), "cancelButton",
                           Twips::rect(2640, 3840, 975, 495));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::store);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);

    centreOnScreen(*this);
    loadStoredValues();
    fitKeyRow({m_modifier1List, plus1, m_modifier2List, plus2, m_letterList});
}

void OptionsDialog::fitKeyRow(const QList<QWidget*>& row) {
    KeyRowLayout::Row layout{.designed = {},
                             .needed = {},
                             .left = Twips::toPixels(120),
                             .right = m_keyFrame->width() - Twips::toPixels(120)};
    for (QWidget* part : row) {
        layout.designed << part->geometry();
        if (auto* list = qobject_cast<QComboBox*>(part)) {
            // The size a list asks for holds its longest entry, the frame and the arrow.
            list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            layout.needed << list->sizeHint().width();
        }
    }
    const QList<QRect> places = KeyRowLayout::place(layout);
    for (qsizetype i = 0; i < row.size(); ++i)
        row[i]->setGeometry(places[i]);
}

void OptionsDialog::addBelowCombination(QWidget* note) {
    const int gap = Twips::toPixels(105);
    note->setParent(this);
    const int height = note->heightForWidth(m_keyFrame->width()) > 0
                           ? note->heightForWidth(m_keyFrame->width())
                           : note->sizeHint().height();
    note->setGeometry(m_keyFrame->x(), m_keyFrame->geometry().bottom() + 1 + gap, m_keyFrame->width(),
                      height);
    for (QWidget* below : {static_cast<QWidget*>(m_mailFrame), static_cast<QWidget*>(m_connection),
                           static_cast<QWidget*>(m_okButton), static_cast<QWidget*>(m_cancelButton)})
        below->move(below->x(), below->y() + height + gap);
    setFixedSize(width(), this->height() + height + gap);
    note->show();
}

void OptionsDialog::loadStoredValues() {
    m_serverField->setText(m_settings.read(Settings::mailSmtp));
    m_senderField->setText(m_settings.read(Settings::mailEnvoiDe));
    m_connection->load(m_settings);
    const Settings::CombinationLists lists = Settings::combinationLists();
    fillList(m_modifier1List, lists.modifier1, m_settings.read(Settings::cle1));
    fillList(m_modifier2List, lists.modifier2, m_settings.read(Settings::cle2));
    fillList(m_letterList, lists.letter, m_settings.read(Settings::cle3));
}

bool OptionsDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !m_languageFailed)
        applyTexts();
    return QDialog::event(event);
}

void OptionsDialog::applyTexts() {
    const auto caption = [](const char* key, auto* widget) {
        return Lang::TextTarget{QLatin1String(key), [widget](const QString& text) {
                                    widget->setText(text);
                                    return true;
                                }};
    };
    const auto title = [](const char* key, QGroupBox* box) {
        return Lang::TextTarget{QLatin1String(key), [box](const QString& text) {
                                    box->setTitle(text);
                                    return true;
                                }};
    };
    // A button without a caption could not be told from the other one.
    const Lang::TextTarget cancel{QStringLiteral("F121"), [this](const QString& text) {
                                      if (text.trimmed().isEmpty())
                                          return false;
                                      m_cancelButton->setText(text);
                                      return true;
                                  }};
    // Set first: the error box's own activations must not apply the texts again.
    m_languageFailed = true;
    m_languageFailed = !m_texts.applyTo(
        *this, {title("F119", m_keyFrame), caption("F120", m_keyLabel), cancel, title("F129", m_mailFrame),
                caption("F130", m_serverLabel), caption("F131", m_senderLabel)});
    m_connection->applyTexts(m_texts);
}

void OptionsDialog::store() {
    // Bad connection values are refused with the fields as typed.
    if (const QString error = m_connection->validationError(m_texts); !error.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("connectionError"));
        box.exec();
        return;
    }
    // A list left without a selection stores -1, which reads back as no selection.
    const QString modifier1 = QString::number(m_modifier1List->currentIndex());
    const QString modifier2 = QString::number(m_modifier2List->currentIndex());
    const QString letter = QString::number(m_letterList->currentIndex());
    m_settings.write(Settings::cle1, modifier1);
    m_settings.write(Settings::cle2, modifier2);
    m_settings.write(Settings::cle3, letter);
    m_settings.write(Settings::mailSmtp, m_serverField->text());
    m_settings.write(Settings::mailEnvoiDe, m_senderField->text());
    m_connection->store(m_settings);
    emit combinationChosen(Settings::combinationFromStored(modifier1, modifier2, letter));
    if (!m_connection->hasNewPassword()) {
        close();
        return;
    }
    // The dialog stays until the store has the password, or has said why not.
    const QString refused =
        m_texts.lookUp(QStringLiteral("F188"),
                       QStringLiteral("Le mot de passe n'a pas pu être enregistré dans le trousseau :"));
    const auto done = [this, refused](const QString& error) {
        m_okButton->setEnabled(true);
        if (error.isEmpty()) {
            close();
            return;
        }
        QMessageBox box(QMessageBox::Warning, windowTitle(), refused + QStringLiteral("\r\n") + error,
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("passwordStoreError"));
        box.exec();
    };
    if (m_secrets == nullptr) {
        done(QStringLiteral("No secret store is available."));
        return;
    }
    m_okButton->setEnabled(false);
    m_connection->storePassword(*m_secrets, m_serverField->text(), done);
}
