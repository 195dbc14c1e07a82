#include "mail/send_workflow.h"

#include "mail/client_smtp.h"
#include "mail/mail_host.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"
#include "platform/app_error.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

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

// A size in bytes as whole kibibytes, rounded to the nearest, halves to the even neighbour.
qint32 roundedKibibytes(qint32 bytes) {
    qint32 k = bytes / 1024;
    const qint32 rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && k % 2 != 0))
        ++k;
    return k;
}

} // namespace

int countLines(QStringView text) {
    return 1 + int(text.count(u'\n'));
}

QStringList splitRecipients(const QString& txtDestinataire) {
    QStringList recipients;
    const QStringList lines = txtDestinataire.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimmedSpaces(lines[i]);
        if (!trimmed.isEmpty())
            recipients << (i == 0 ? lines[i] : trimmed);
    }
    return recipients;
}

bool isAttached(const AttachmentList& attachmentList, const QString& path) {
    return std::any_of(attachmentList.begin(), attachmentList.end(),
                       [&](const AttachmentRecord& r) { return r.path == path; });
}

QString fileNameOf(const QString& path) {
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return separator < 0 ? path : path.mid(separator + 1);
}

QString formatSize(qint32 kibibytes, const QLocale& locale) {
    if (kibibytes < 1024)
        return QString::number(kibibytes) + QStringLiteral(" Ko");
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(kibibytes / 1024.0, 'f', 1) + QStringLiteral(" Mo");
}

void showAttachments(QTreeWidget& lstFiles, const AttachmentList& attachmentList) {
    lstFiles.clear();
    QTreeWidgetItem* last = nullptr;
    for (const AttachmentRecord& r : attachmentList) {
        last =
            new QTreeWidgetItem(&lstFiles, {QString(), r.name, formatSize(roundedKibibytes(r.size)), r.path});
    }
    if (last != nullptr) {
        lstFiles.setCurrentItem(last);
        lstFiles.scrollToItem(last);
    }
    lstFiles.viewport()->update();
}

QString captureNameError(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Entrez le nom de la capture : il sera le nom de la pièce jointe.");
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(u':') || name.contains(u'"') ||
        ClientSMTP::hasControlCharacter(name))
        return QStringLiteral(
            "Le nom de la capture ne peut contenir ni \\, ni /, ni :, ni guillemet, ni caractère "
            "de contrôle.");
    return {};
}

QString transmitMail(MailHost& host) {
    const QStringList recipients = splitRecipients(host.txtDestinataire);
    host.recipientCount = quint8(recipients.size());
    ClientSMTP::Session session(host.Winsockmail, host.smtpServer, host.smtpPort, host.smtpTimeout);
    if (!session.OpenSession())
        return session.smtpError;
    session.SendMail(host.senderAddress, recipients, host.recipientCount, host.txtObjet, host.txtBody,
                     host.attachmentList);
    session.CloseSession();
    return session.smtpError;
}

QString envoiMail(MailHost& host, const QString& captureName) {
    // Everything that would make a bad command or header is refused before anything is written.
    if (const QString error = captureNameError(captureName); !error.isEmpty())
        return error;
    const QStringList recipients = splitRecipients(host.txtDestinataire);
    if (recipients.size() > maxRecipients)
        return QStringLiteral("Un mail ne peut avoir plus de %1 destinataires.").arg(maxRecipients);
    if (const QString error = ClientSMTP::unsafeAddressError(host.senderAddress, recipients);
        !error.isEmpty())
        return error;

    // A folder of our own: the program's folder may be read-only or hold a file of that name.
    // The folder and the attachment in it go when this function returns, whatever happens.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("Impossible de créer le dossier temporaire de la pièce jointe :\r\n") +
               folder.errorString();
    const QString path = folder.filePath(captureName + QStringLiteral(".bmp"));
    try {
        DibImage dib;
        if (!dib.createFrom(host.picture()))
            return QStringLiteral("Impossible de préparer la capture pour l'envoi.");
        JpegWriter::write(dib, path, jpegQuality);
    } catch (const AppError& e) {
        return e.description();
    }
    const QFileInfo written(path);
    if (!written.exists())
        return QStringLiteral("Impossible d'écrire la pièce jointe :\r\n\"%1\".").arg(path);

    if (!isAttached(host.attachmentList, path))
        host.attachmentList.push_back(
            {path, fileNameOf(path), qint32(std::min<qint64>(written.size(), INT32_MAX))});
    host.attachmentCount = quint8(host.attachmentList.size());
    showAttachments(host.lstFiles, host.attachmentList);

    const QString error = transmitMail(host);

    host.attachmentList.clear();
    host.attachmentCount = 0;
    host.lstFiles.clear();
    host.txtBody.clear();
    return error;
}
