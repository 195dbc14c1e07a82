#include "mail/mail_dialog.h"

#include "lang/language_texts.h"
#include "mail/mail_texts.h"
#include "platform/atomic_file.h"
#include "platform/screen_centre.h"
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
#include <QSpacerItem>

namespace {

const QString title = QStringLiteral("Glanzer");

template <typename Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The size the dialog opens at; it is larger only where its texts need more room.
constexpr QSize designedSize(377, 345);

} // namespace

MailDialog::MailDialog(MailSettings settings, std::function<QImage()> capture, const LanguageTexts& texts,
                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_settings(std::move(settings))
    , m_capture(std::move(capture))
    , m_texts(texts)
    , m_control(&texts) {
    setObjectName(QStringLiteral("mailDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);

    m_fields = named(new QFrame(this), "fieldsFrame");
    m_fields->setFrameShape(QFrame::StyledPanel);
    m_captureNameLabel =
        named(new QLabel(QStringLiteral("Nom de la capture :"), m_fields), "captureNameLabel");
    m_captureName = named(new QLineEdit(m_fields), "captureNameField");
    m_recipientsLabel = named(new QLabel(QStringLiteral("Destinataire (A) :"), m_fields), "recipientsLabel");
    m_recipients = named(new QLineEdit(m_fields), "recipientsField");
    m_subjectLabel = named(new QLabel(QStringLiteral("Objet :"), m_fields), "subjectLabel");
    m_subject = named(new QLineEdit(m_fields), "subjectField");
    m_body = named(new QPlainTextEdit(m_fields), "bodyField");
    m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

    m_sendButton = named(new QPushButton(QStringLiteral("Envoyer"), this), "sendButton");
    m_cancelButton = named(new QPushButton(QStringLiteral("Annuler"), this), "cancelButton");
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
    layout->addItem(new QSpacerItem(designedSize.width() - margins.left() - margins.right(),
                                    designedSize.height() - margins.top() - margins.bottom(),
                                    QSizePolicy::Minimum, QSizePolicy::Minimum),
                    0, 0, 3, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_control, &SendControl::progressed, this, &MailDialog::showProgress);
    connect(m_sendButton, &QPushButton::clicked, this, &MailDialog::send);
    connect(m_cancelButton, &QPushButton::clicked, this, &MailDialog::cancelSendOrClose);

    applyTexts();
    layout->activate();
    centreOnScreen(*this);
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

MailDialog::~MailDialog() = default;

QString MailDialog::text(const char* key, const QString& french) const {
    return mailText(&m_texts, key, french);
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
    m_cancelRequested = false;
    setSending(true);
    if (m_settings.login.isEmpty()) {
        sendWithPassword(draft, QString());
        return;
    }
    // A locked store may ask the user for a while: the dialog says that it waits, and
    // "Annuler" ends the wait.
    showStatus(text("F194", QStringLiteral("Attente du trousseau de mots de passe…")));
    const QString account = passwordAccount(m_settings);
    const auto done = [this, draft](const SecretStore::Outcome& outcome) {
        onPasswordRead(draft, outcome.succeeded, outcome.secret, outcome.error);
    };
    if (m_secrets != nullptr)
        m_passwordRequest = m_secrets->read(account, done);
    else
        onPasswordRead(draft, false, QString(), QString());
}

void MailDialog::onPasswordRead(const MailDraft& draft, bool succeeded, const QString& password,
                                const QString& error) {
    m_passwordRequest.reset();
    if (succeeded) {
        sendWithPassword(draft, password);
        return;
    }
    if (m_secrets != nullptr) {
        QMessageBox box(
            QMessageBox::Warning, title,
            text("F189", QStringLiteral("Le mot de passe n'a pas pu être lu dans le trousseau :")) +
                QStringLiteral("\r\n") + error,
            QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("secretStoreError"));
        box.exec();
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("passwordPrompt"));
    ask.setWindowTitle(title);
    ask.setLabelText(text("F190", QStringLiteral("Mot de passe de %1 sur %2 (pour cet envoi seulement) :"))
                         .arg(m_settings.login, m_settings.smtpServer));
    ask.setTextEchoMode(QLineEdit::Password);
    if (ask.exec() != QDialog::Accepted || m_abandoned) {
        setSending(false);
        showStatus(QString());
        if (m_abandoned)
            close();
        return;
    }
    sendWithPassword(draft, ask.textValue());
}

void MailDialog::sendWithPassword(const MailDraft& draft, const QString& password) {
    // The waits of the SMTP client let events run: "Envoyer" stays off until the send is over,
    // "Annuler" may end it.
    showStatus(text("F191", QStringLiteral("Connexion…")));
    MailSettings settings = m_settings;
    settings.password = password;
    const QString error = sendCapture(settings, draft, m_capture(), m_captureName->text(), &m_control);
    settings.password.clear();
    setSending(false);

    if (m_abandoned) {
        close();
        return;
    }
    if (error.isEmpty()) {
        showStatus(text("F193", QStringLiteral("Terminé")));
        close();
        return;
    }
    showStatus(QString());
    if (m_cancelRequested)
        showSendCancelled(error);
    else
        showSendError(error);
}

void MailDialog::abandonSend() {
    m_abandoned = true;
    m_passwordRequest.reset();
    m_control.cancel();
    if (!m_sending)
        close();
}

void MailDialog::cancelSendOrClose() {
    if (!m_sending) {
        close();
        return;
    }
    m_cancelRequested = true;
    if (m_passwordRequest) {
        // The store's answer no longer matters.
        m_passwordRequest.reset();
        setSending(false);
        showStatus(QString());
        return;
    }
    m_control.cancel();
}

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
    const qint64 percent = total > 0 ? sent * 100 / total : 0;
    showStatus(
        text("F192", QStringLiteral("Envoi… %1 % (%2 octets sur %3)")).arg(percent).arg(sent).arg(total));
}

void MailDialog::closeEvent(QCloseEvent* event) {
    // The send in progress runs on this window's stack; it ends at the latest at its deadline,
    // or at once with "Annuler". Abandoned, the dialog only hides until the send is over.
    if (m_sending && m_abandoned)
        hide();
    if (m_sending)
        event->ignore();
    else
        event->accept();
}

void MailDialog::showSendError(const QString& error) {
    QMessageBox box(QMessageBox::Critical, title, error, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sendError"));
    const std::optional<CertificateProblem> problem = m_control.certificateProblem();
    QPushButton* trust = nullptr;
    if (problem) {
        trust = box.addButton(text("F204", QStringLiteral("Faire confiance à ce certificat")),
                              QMessageBox::AcceptRole);
        trust->setObjectName(QStringLiteral("trustCertificateButton"));
    }
    QPushButton* save = nullptr;
    if (!m_control.unsentMessage().isEmpty()) {
        save =
            box.addButton(text("F195", QStringLiteral("Enregistrer le message…")), QMessageBox::ActionRole);
        save->setObjectName(QStringLiteral("saveMessageButton"));
    }
    box.exec();
    if (trust != nullptr && box.clickedButton() == trust) {
        m_settings.trustedCertificate = TrustedCertificate{problem->server, problem->sha256};
        emit certificateTrusted(*m_settings.trustedCertificate);
    } else if (save != nullptr && box.clickedButton() == save) {
        saveUnsentMessage();
    }
}

void MailDialog::saveUnsentMessage() {
    QFileDialog dialog(this, title, QString(), QStringLiteral("*.eml"));
    dialog.setObjectName(QStringLiteral("saveMessageDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("eml"));
    dialog.selectFile(m_captureName->text() + QStringLiteral(".eml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    AtomicFile file(path);
    const QByteArray& message = m_control.unsentMessage();
    if (file.open() && file.write(message.constData(), std::size_t(message.size())) && file.commit())
        return;
    const QString reason = file.errorString();
    QMessageBox box(QMessageBox::Critical, title,
                    text("F196", QStringLiteral("Le message n'a pas pu être enregistré dans le fichier")) +
                        u'\n' + path + QStringLiteral("\n\n") + reason,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("saveMessageError"));
    box.exec();
}

void MailDialog::showSendCancelled(const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sendCancelled"));
    box.exec();
}
