#include "mail/send_workflow.h"

#include "mail/smtp_client.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"
#include "platform/app_error.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int maxRecipients = 255;
constexpr int jpegQuality = 90;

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

QString captureNameError(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Entrez le nom de la capture : il sera le nom de la pièce jointe.");
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(u':') || name.contains(u'"') ||
        Smtp::hasControlCharacter(name))
        return QStringLiteral(
            "Le nom de la capture ne peut contenir ni \\, ni /, ni :, ni guillemet, ni caractère "
            "de contrôle.");
    return {};
}

QString sendDraft(const MailSettings& settings, const MailDraft& draft, const SendCanceller* canceller) {
    SmtpClient client(settings);
    if (canceller != nullptr)
        QObject::connect(canceller, &SendCanceller::cancelRequested, &client, &SmtpClient::cancel);
    if (!client.open())
        return client.error();
    client.send(draft);
    client.quit();
    return client.error();
}

QString sendCapture(const MailSettings& settings, MailDraft draft, const QImage& capture,
                    const QString& captureName, const SendCanceller* canceller) {
    // Everything that would make a bad command or header is refused before anything is written.
    if (const QString error = captureNameError(captureName); !error.isEmpty())
        return error;
    if (draft.recipients.size() > maxRecipients)
        return QStringLiteral("Un mail ne peut avoir plus de %1 destinataires.").arg(maxRecipients);
    if (const QString error = Smtp::unsafeAddressError(settings.senderAddress, draft.recipients);
        !error.isEmpty())
        return error;

    // A folder of our own: the program's folder may be read-only or hold a file of that name.
    // The folder and the attachment in it go when this function returns, whatever happens.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("Impossible de créer le dossier temporaire de la pièce jointe :\r\n") +
               folder.errorString();
    const QString name = captureName + QStringLiteral(".bmp");
    const QString path = folder.filePath(name);
    try {
        DibImage dib;
        if (!dib.createFrom(capture))
            return QStringLiteral("Impossible de préparer la capture pour l'envoi.");
        JpegWriter::write(dib, path, jpegQuality);
    } catch (const AppError& e) {
        return e.description();
    }
    const QFileInfo written(path);
    if (!written.exists())
        return QStringLiteral("Impossible d'écrire la pièce jointe :\r\n\"%1\".").arg(path);

    draft.attachments.push_back({path, name, qint32(std::min<qint64>(written.size(), INT32_MAX))});
    return sendDraft(settings, draft, canceller);
}
