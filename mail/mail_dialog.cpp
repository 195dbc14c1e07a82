/*
 * A send dialog for the capture: it collects recipients, subject and body, checks them and the
 * mail settings, gets a password, then hands everything to a CaptureSend and reports its progress
 * and result. There is no password when the login is empty; otherwise it is read from the secret
 * store when one is set, or asked for when there is no store or the read fails. During all of
 * this, m_sending makes the editors read-only and refuses to close the window, while
 * m_passwordRequest, m_question and m_send hold whichever step is pending, so that
 * cancelSendOrClose and stopSending can end it.
 */
#include "mail/mail_dialog.h"

#include "io/atomic_file.h"
#include "lang/language_texts.h"
#include "mail/mail_texts.h"
#include "mail/send_result_text.h"
#include "mail/send_workflow.h"
#include "platform/secret_store.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

namespace glanzer {

namespace {

const QString title = QStringLiteral("Glanzer");

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <typename Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The size the dialog opens at; it is larger only where its texts need more room.
constexpr QSize designedSize(377, 345);

} // namespace

// The labels and buttons start with the French texts; applyTexts then sets the language's texts,
// and the size is fixed only after that.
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
    m_captureNameLabel =
        named(new QLabel(Lang::frenchText(Lang::TextKey::CaptureName), m_fields), "captureNameLabel");
    m_captureName = named(new QLineEdit(m_fields), "captureNameField");
    m_recipientsLabel =
        named(new QLabel(Lang::frenchText(Lang::TextKey::Recipients), m_fields), "recipientsLabel");
    m_recipients = named(new QLineEdit(m_fields), "recipientsField");
    m_subjectLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::Subject), m_fields), "subjectLabel");
    m_subject = named(new QLineEdit(m_fields), "subjectField");
    m_body = named(new QPlainTextEdit(m_fields), "bodyField");
    m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Row 3 holds the body across both columns and takes the extra height; column 1 takes the
    // extra width.
    auto* fields = new QGridLayout(m_fields);
    fields->addWidget(m_captureNameLabel, 0, 0);
    fields->addWidget(m_captureName, 0, 1);
    fields->addWidget(m_recipientsLabel, 1, 0);
    fields->addWidget(m_recipients, 1, 1);
    fields->addWidget(m_subjectLabel, 2, 0);
    fields->addWidget(m_subject, 2, 1);
    fields->addWidget(m_body, 3, 0, 1, 2);
    fields->setRowStretch(3, 1);
    fields->setColumnStretch(1, 1);

    m_sendButton = named(new QPushButton(Lang::frenchText(Lang::TextKey::Send), this), "sendButton");
    m_cancelButton = named(new QPushButton(Lang::frenchText(Lang::TextKey::Cancel), this), "cancelButton");
    // A line of its own: the longest progress is as wide as the dialog.
    m_status = named(new QLabel(this), "statusLine");
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumHeight(m_status->fontMetrics().height());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_sendButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(m_fields, 0, 0);
    layout->addWidget(m_status, 1, 0);
    layout->addLayout(buttons, 2, 0);
    layout->setRowStretch(0, 1);
    // The designed size at least, and what the texts need beyond it; no resizing by hand.
    const QMargins margins = layout->contentsMargins();
    // The spacer spans all three rows and stands for the designed size less the margins (377 − 8 −
    // 8 = 361 wide, 345 − 4 − 8 = 333 high); with its Minimum policies it only sets a floor, and
    // SetFixedSize then fixes the window to the layout's size hint.
    layout->addItem(new QSpacerItem(designedSize.width() - margins.left() - margins.right(),
                                    designedSize.height() - margins.top() - margins.bottom(),
                                    QSizePolicy::Minimum, QSizePolicy::Minimum),
                    0, 0, 3, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_sendButton, &QPushButton::clicked, this, &MailDialog::send);
    connect(m_cancelButton, &QPushButton::clicked, this, &MailDialog::cancelSendOrClose);

    applyTexts();
    // The layout is activated so that size() is the final fixed size before the window is centred
    // on the available area of its screen.
    layout->activate();
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())
             .topLeft());
}

void MailDialog::applyTexts() {
    const auto setter = [](auto* widget) {
        return [widget](const QString& text) {
            widget->setText(text);
            return true;
        };
    };
    m_texts.applyTo(*this, {
                               {Lang::TextKey::Cancel, setter(m_cancelButton)},
                               {Lang::TextKey::CaptureName, setter(m_captureNameLabel)},
                               {Lang::TextKey::Recipients, setter(m_recipientsLabel)},
                               {Lang::TextKey::Subject, setter(m_subjectLabel)},
                               {Lang::TextKey::Send, setter(m_sendButton)},
                           });
}

MailDialog::~MailDialog() = default;

QString MailDialog::text(Lang::TextKey key) const {
    return mailText(&m_texts, key);
}

// Later sends use the new settings, because send and sendWithPassword read m_settings each time
// they run.
void MailDialog::setSettings(MailSettings settings) {
    m_settings = std::move(settings);
}

// Opens the box without blocking and lets it delete itself once closed; the pointer it returns
// lets callers add buttons or connect to finished before the user answers.
QMessageBox* MailDialog::openBox(QMessageBox::Icon icon, const QString& text, const char* name) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, this);
    box->setObjectName(QLatin1String(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

void MailDialog::send() {
    // The warning comes only when all three fields are empty; a recipient list alone, or a subject
    // alone, is enough to go on.
    if (m_subject->text().isEmpty() && m_body->toPlainText().isEmpty() && m_recipients->text().isEmpty()) {
        openBox(QMessageBox::Warning, m_texts.text(Lang::TextKey::EnterOptions), "emptyFieldsWarning");
        return;
    }
    // Without a server or a sender no send can succeed: the user learns what to set, and no
    // keyring, prompt or connection is opened for nothing.
    if (m_settings.smtpServer.trimmed().isEmpty() || m_settings.senderAddress.trimmed().isEmpty()) {
        openBox(QMessageBox::Warning,
                text(m_settings.smtpServer.trimmed().isEmpty() ? Lang::TextKey::NoSmtpServer
                                                               : Lang::TextKey::NoSenderAddress),
                "mailSettingsMissing");
        return;
    }
    const MailDraft draft{
        splitRecipients(m_recipients->text()), m_subject->text(), m_body->toPlainText(), {}};
    // The sending state starts before the password is known, so the fields are frozen and closing
    // is refused during the keyring read or the prompt too.
    setSending(true);
    if (m_settings.login.isEmpty()) {
        sendWithPassword(draft, QString());
        return;
    }
    // A locked store may ask the user for a while: the dialog says that it waits, and
    // "Annuler" ends the wait.
    showStatus(text(Lang::TextKey::WaitingForKeyring));
    if (m_secrets == nullptr) {
        askPassword(draft);
        return;
    }
    // The lambda holds its own copy of the draft, so the message sent is the one taken at this
    // press.
    m_passwordRequest =
        m_secrets->read(passwordAccount(m_settings), [this, draft](const SecretStore::Outcome& outcome) {
            if (outcome.succeeded)
                sendWithPassword(draft, outcome.secret);
            else
                passwordNotRead(draft, outcome.error);
        });
}

// The dialog stays in the sending state: once the user closes the error box, the password is asked
// for instead. The box is kept in m_question, so stopping the send also closes it.
void MailDialog::passwordNotRead(const MailDraft& draft, const QString& error) {
    QMessageBox* box =
        openBox(QMessageBox::Warning,
                text(Lang::TextKey::PasswordReadFailed) + QStringLiteral("\r\n") + error, "secretStoreError");
    m_question = box;
    connect(box, &QMessageBox::finished, this, [this, draft] { askPassword(draft); });
}

// The label text takes the login as %1 and the server as %2. If the prompt is rejected, the
// sending state ends and the status clears; if it is accepted, the entered text is sent as the
// password.
void MailDialog::askPassword(const MailDraft& draft) {
    auto* ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("passwordPrompt"));
    ask->setWindowTitle(title);
    ask->setLabelText(text(Lang::TextKey::PasswordQuestion).arg(m_settings.login, m_settings.smtpServer));
    ask->setTextEchoMode(QLineEdit::Password);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    m_question = ask;
    connect(ask, &QInputDialog::finished, this, [this, ask, draft](int result) {
        if (result == QDialog::Accepted) {
            sendWithPassword(draft, ask->textValue());
            return;
        }
        setSending(false);
        showStatus(QString());
    });
    ask->open();
}

// The pending keyring request is dropped because its answer has arrived. The password goes only
// into a local copy of the settings and never into m_settings. The capture is taken here, when the
// send starts.
void MailDialog::sendWithPassword(const MailDraft& draft, const QString& password) {
    m_passwordRequest.reset();
    showStatus(text(Lang::TextKey::Connecting));
    MailSettings settings = m_settings;
    settings.password = password;
    m_send = new CaptureSend(settings, draft, m_capture(), m_captureName->text(), this);
    connect(m_send, &CaptureSend::progressed, this, &MailDialog::showProgress);
    connect(m_send, &CaptureSend::finished, this, &MailDialog::onSendFinished);
    m_send->start();
}

// deleteLater, not delete, because this slot runs from m_send's own finished signal. On success
// the status is set and then the window closes; a cancel is reported as information, any other
// failure as an error.
void MailDialog::onSendFinished(const SendResult& result) {
    m_send->deleteLater();
    m_send = nullptr;
    setSending(false);
    if (result.succeeded()) {
        showStatus(text(Lang::TextKey::SendDone));
        close();
        return;
    }
    showStatus(QString());
    if (result.failure == SendFailure::Cancelled)
        openBox(QMessageBox::Information, SendResultText::message(result, &m_texts), "sendCancelled");
    else
        showSendError(result);
}

// Ends every pending step without waiting for a signal. m_send is deleted directly, so no finished
// arrives from it afterwards. setSending(false) comes last, so that a close() that follows is
// accepted.
void MailDialog::stopSending() {
    m_passwordRequest.reset();
    if (m_question) {
        // Its answer no longer matters.
        disconnect(m_question, nullptr, this, nullptr);
        m_question->close();
    }
    if (m_send != nullptr) {
        delete m_send;
        m_send = nullptr;
    }
    setSending(false);
}

// The send is stopped first, because closeEvent refuses to close while sending.
void MailDialog::abandonSend() {
    stopSending();
    close();
}

// Three cases: when not sending, the window closes; when a CaptureSend exists, it is cancelled and
// onSendFinished ends the state; otherwise only a password step is pending, and it is ended here.
void MailDialog::cancelSendOrClose() {
    if (!m_sending) {
        close();
        return;
    }
    if (m_send != nullptr) {
        // It ends at once and says so by its signal.
        m_send->cancel();
        return;
    }
    stopSending();
    showStatus(QString());
}

// The editors become read-only instead of disabled; the busy cursor covers the whole dialog except
// "Annuler".
void MailDialog::setSending(bool sending) {
    m_sending = sending;
    m_sendButton->setEnabled(!sending);
    m_captureName->setReadOnly(sending);
    m_recipients->setReadOnly(sending);
    m_subject->setReadOnly(sending);
    m_body->setReadOnly(sending);
    if (sending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // "Annuler" keeps its arrow: it is what ends the wait.
    m_cancelButton->setCursor(Qt::ArrowCursor);
}

void MailDialog::showStatus(const QString& status) {
    m_status->setText(status);
}

void MailDialog::showProgress(qint64 sent, qint64 total) {
    // The percent is whole and rounded down: 512 of 2048 bytes gives 25, and a total of 0 gives 0.
    // The text takes percent, sent and total as %1, %2 and %3.
    const qint64 percent = total > 0 ? sent * 100 / total : 0;
    showStatus(text(Lang::TextKey::SendProgress).arg(percent).arg(sent).arg(total));
}

void MailDialog::closeEvent(QCloseEvent* event) {
    // A send in progress ends with "Annuler", or at the latest at its deadline.
    if (m_sending)
        event->ignore();
    else
        event->accept();
}

// A trust button appears only when the result carries a certificate problem, and a save button
// only when it holds the composed message. Plain Ok does nothing more.
void MailDialog::showSendError(const SendResult& result) {
    QMessageBox* box = openBox(QMessageBox::Critical, SendResultText::message(result, &m_texts), "sendError");
    QPushButton* trust = nullptr;
    if (result.certificate) {
        trust = box->addButton(text(Lang::TextKey::TrustCertificate), QMessageBox::AcceptRole);
        trust->setObjectName(QStringLiteral("trustCertificateButton"));
    }
    QPushButton* save = nullptr;
    if (!result.message.isEmpty()) {
        save = box->addButton(text(Lang::TextKey::SaveMessage), QMessageBox::ActionRole);
        save->setObjectName(QStringLiteral("saveMessageButton"));
    }
    // The lambda holds its own copy of the result, so the certificate and the message are still
    // available after this method returns.
    connect(box, &QMessageBox::finished, this, [this, box, trust, save, result] {
        const QAbstractButton* clicked = box->clickedButton();
        if (trust != nullptr && clicked == trust) {
            const CertificateProblem& problem = *result.certificate;
            // The trust goes into m_settings, so the next send uses it, and is emitted so that the
            // owner can keep it.
            m_settings.trustedCertificate = TrustedCertificate{problem.server, problem.sha256};
            emit certificateTrusted(*m_settings.trustedCertificate);
        } else if (save != nullptr && clicked == save) {
            saveMessage(result.message);
        }
    });
}

// The file name offered is the capture name plus ".eml"; nothing is written unless the user picks
// a file.
void MailDialog::saveMessage(const QByteArray& message) {
    auto* dialog = new QFileDialog(this, title, QString(), QStringLiteral("*.eml"));
    dialog->setObjectName(QStringLiteral("saveMessageDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("eml"));
    dialog->selectFile(m_captureName->text() + QStringLiteral(".eml"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, message](const QString& path) { writeMessage(message, path); });
    dialog->open();
}

void MailDialog::writeMessage(const QByteArray& message, const QString& path) {
    AtomicFile file(path);
    // The steps run in order and stop at the first one that fails; only a successful commit
    // returns without the error box.
    if (file.open() && file.write(message.constData(), std::size_t(message.size())) && file.commit())
        return;
    // The error box gives the path and the file's own error text.
    openBox(QMessageBox::Critical,
            text(Lang::TextKey::MessageSaveFailure) + u'\n' + path + QStringLiteral("\n\n") +
                file.errorString(),
            "saveMessageError");
}

} // namespace glanzer
