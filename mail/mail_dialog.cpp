#include "mail/mail_dialog.h"

#include "lang/language_texts.h"
#include "platform/screen_centre.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString title = QStringLiteral("Glanzer");

template <typename Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

constexpr int clientWidthTwips = 5655;
constexpr int clientHeightTwips = 5175;

} // namespace

MailDialog::MailDialog(MailSettings settings, std::function<QImage()> capture, const LanguageTexts& texts,
                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_settings(std::move(settings))
    , m_capture(std::move(capture))
    , m_texts(texts) {
    setObjectName(QStringLiteral("mailDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);

    m_fields = named(new QFrame(this), "fieldsFrame");
    m_fields->setFrameShape(QFrame::StyledPanel);
    m_fields->setGeometry(Twips::rect(120, 60, 5415, 4395));

    m_captureNameLabel =
        named(new QLabel(QStringLiteral("Nom de la capture :"), m_fields), "captureNameLabel");
    m_captureNameLabel->setGeometry(Twips::rect(120, 180, 1935, 255));
    m_captureName = named(new QLineEdit(m_fields), "captureNameField");
    m_captureName->setGeometry(Twips::rect(2100, 120, 3135, 315));
    m_recipientsLabel = named(new QLabel(QStringLiteral("Destinataire (A) :"), m_fields), "recipientsLabel");
    m_recipientsLabel->setGeometry(Twips::rect(120, 600, 1935, 255));
    m_recipients = named(new QLineEdit(m_fields), "recipientsField");
    m_recipients->setGeometry(Twips::rect(2100, 540, 3135, 315));
    m_subjectLabel = named(new QLabel(QStringLiteral("Objet :"), m_fields), "subjectLabel");
    m_subjectLabel->setGeometry(Twips::rect(120, 1020, 1935, 255));
    m_subject = named(new QLineEdit(m_fields), "subjectField");
    m_subject->setGeometry(Twips::rect(2100, 960, 3135, 315));
    m_body = named(new QPlainTextEdit(m_fields), "bodyField");
    m_body->setGeometry(Twips::rect(120, 1440, 5175, 2835));
    m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_sendButton = named(new QPushButton(QStringLiteral("Envoyer"), this), "sendButton");
    m_sendButton->setGeometry(Twips::rect(120, 4620, 1455, 375));
    m_cancelButton = named(new QPushButton(QStringLiteral("Annuler"), this), "cancelButton");
    m_cancelButton->setGeometry(Twips::rect(4080, 4620, 1455, 375));
    connect(m_sendButton, &QPushButton::clicked, this, &MailDialog::send);
    connect(m_cancelButton, &QPushButton::clicked, this, &MailDialog::cancelSendOrClose);

    setFixedSize(Twips::toPixels(clientWidthTwips), Twips::toPixels(clientHeightTwips));
    centreOnScreen(*this);
    applyTexts();
}

void MailDialog::applyTexts() {
    const auto setter = [](auto* widget) {
        return [widget](const QString& text) {
            widget->setText(text);
            return true;
        };
    };
    m_texts.applyTo(*this, {
                               {QStringLiteral("F121"), setter(m_cancelButton)},
                               {QStringLiteral("F133"), setter(m_captureNameLabel)},
                               {QStringLiteral("F134"), setter(m_recipientsLabel)},
                               {QStringLiteral("F135"), setter(m_subjectLabel)},
                               {QStringLiteral("F136"), setter(m_sendButton)},
                           });
}

void MailDialog::send() {
    if (m_subject->text().isEmpty() && m_body->toPlainText().isEmpty() && m_recipients->text().isEmpty()) {
        QMessageBox box(QMessageBox::Warning, title,
                        m_texts.lookUp(QStringLiteral("F137"), QStringLiteral("Entrer les options !")),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("emptyFieldsWarning"));
        box.exec();
        return;
    }
    MailDraft draft{splitRecipients(m_recipients->text()), m_subject->text(), m_body->toPlainText(), {}};

    // The waits of the SMTP client let events run: "Envoyer" stays off until the send is over,
    // "Annuler" may end it.
    setSending(true);
    m_cancelRequested = false;
    const QString error =
        sendCapture(m_settings, std::move(draft), m_capture(), m_captureName->text(), &m_canceller);
    setSending(false);

    if (error.isEmpty())
        close();
    else if (m_cancelRequested)
        showSendCancelled(error);
    else
        showSendError(error);
}

void MailDialog::cancelSendOrClose() {
    if (m_sending) {
        m_cancelRequested = true;
        m_canceller.cancel();
    } else {
        close();
    }
}

void MailDialog::setSending(bool sending) {
    m_sending = sending;
    m_sendButton->setEnabled(!sending);
}

void MailDialog::closeEvent(QCloseEvent* event) {
    // The send in progress runs on this window's stack; it ends at the latest at its deadline,
    // or at once with "Annuler".
    if (m_sending)
        event->ignore();
    else
        event->accept();
}

void MailDialog::showSendError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sendError"));
    box.exec();
}

void MailDialog::showSendCancelled(const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sendCancelled"));
    box.exec();
}
