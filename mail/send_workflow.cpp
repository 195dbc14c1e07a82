#include "mail/send_workflow.h"

#include "mail/mail_texts.h"
#include "mail/outgoing_message.h"
#include "output/save_format.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int maxRecipients = 255;

QString trimmedSpaces(QStringView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin] == u' ')
        ++begin;
    while (end > begin && line[end - 1] == u' ')
        --end;
    return line.sliced(begin, end - begin).toString();
}

} // namespace

QStringList splitRecipients(const QString& text) {
    QStringList recipients;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimmedSpaces(lines[i]);
        if (!trimmed.isEmpty())
            recipients << (i == 0 ? lines[i] : trimmed);
    }
    return recipients;
}

QString captureNameError(const QString& name, const LanguageTexts* texts) {
    if (name.isEmpty())
        return mailText(texts, "F210",
                        QStringLiteral("Entrez le nom de la capture : il sera le nom de la pièce jointe."));
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(u':') || name.contains(u'"') ||
        Smtp::hasControlCharacter(name))
        return mailText(
            texts, "F211",
            QStringLiteral("Le nom de la capture ne peut contenir ni \\, ni /, ni :, ni guillemet, "
                           "ni caractère de contrôle."));
    return {};
}

QString sendDraft(const MailSettings& settings, const MailDraft& draft, SendControl* control) {
    SmtpClient client(settings, control != nullptr ? control->texts() : nullptr);
    if (control != nullptr) {
        QObject::connect(control, &SendControl::cancelRequested, &client, &SmtpClient::cancel);
        QObject::connect(&client, &SmtpClient::messageProgress, control, &SendControl::progressed);
        control->keepUnsentMessage({});
        control->keepCertificateProblem({});
    }
    if (client.open())
        client.send(draft);
    client.quit();
    if (control != nullptr && !client.error().isEmpty()) {
        control->keepCertificateProblem(client.certificateProblem());
        // What could not go is kept whole, so that a mail program can send it later.
        const ComposedMessage unsent = outgoingMessage(
            settings.senderAddress, draft, QDateTime::currentDateTime(), QHostInfo::localHostName());
        if (unsent.smtpError.isEmpty())
            control->keepUnsentMessage(unsent.text);
    }
    return client.error();
}

QString sendCapture(const MailSettings& settings, MailDraft draft, const QImage& capture,
                    const QString& captureName, SendControl* control) {
    const LanguageTexts* texts = control != nullptr ? control->texts() : nullptr;
    // Everything that would make a bad command or header is refused before anything is written.
    if (const QString error = captureNameError(captureName, texts); !error.isEmpty())
        return error;
    if (draft.recipients.size() > maxRecipients)
        return mailText(texts, "F212", QStringLiteral("Un mail ne peut avoir plus de %1 destinataires."))
            .arg(maxRecipients);
    if (const QString error = Smtp::unsafeAddressError(settings.senderAddress, draft.recipients, texts);
        !error.isEmpty())
        return error;

    // A folder of our own: the program's folder may be read-only or hold a file of that name.
    // The folder and the attachment in it go when this function returns, whatever happens.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return mailText(texts, "F176",
                        QStringLiteral("Impossible de créer le dossier temporaire de la pièce jointe :")) +
               QStringLiteral("\r\n") + folder.errorString();
    const QString name = captureName + QStringLiteral(".jpg");
    const QString path = folder.filePath(name);
    if (const std::optional<SaveFailure> failure = writePicture(capture, path, SaveFormat::Jpeg))
        return mailText(texts, "F207",
                        QStringLiteral("La pièce jointe n'a pas pu être enregistrée dans le fichier")) +
               u'\n' + path + QStringLiteral("\n\n") + failure->reason;
    const QFileInfo written(path);
    if (!written.exists())
        return mailText(texts, "F178", QStringLiteral("Impossible d'écrire la pièce jointe :")) +
               QStringLiteral("\r\n\"%1\".").arg(path);

    draft.attachments.push_back(
        {path, name, qint32(std::min<qint64>(written.size(), INT32_MAX)), QByteArrayLiteral("image/jpeg")});
    return sendDraft(settings, draft, control);
}
