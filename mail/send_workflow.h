#pragma once

#include "mail/composition.h"

#include <QLocale>
#include <QString>
#include <QStringList>

struct MailHost;
class QTreeWidget;

// 1 plus the number of line feeds in the text.
int countLines(QStringView text);

// The recipients of a text of one address per line (CR LF between lines): the lines that are
// not blank, in order. The first line is kept exactly as written, the others lose their
// leading and trailing spaces.
QStringList splitRecipients(const QString& txtDestinataire);

// True when an entry of the list has exactly this path.
bool isAttached(const AttachmentList& attachmentList, const QString& path);

// The part of the path after its last separator; the whole path when it has none.
QString fileNameOf(const QString& path);

// A size in kibibytes as shown: "k Ko" below 1024, else mebibytes with one decimal, "x,y Mo"
// with the locale's decimal separator.
QString formatSize(qint32 kibibytes, const QLocale& locale = QLocale());

// Refills the list view from the attachment list and shows its last entry.
void showAttachments(QTreeWidget& lstFiles, const AttachmentList& attachmentList);

// The reason a capture name cannot name the attachment file, or an empty text.
QString captureNameError(const QString& name);

// Splits the recipients, opens the session, sends and closes. The SMTP client's error text,
// empty when the server accepted the message.
QString transmitMail(MailHost& host);

// Writes the capture as a JPEG file named after the capture (with ".bmp") in a private
// temporary folder, attaches it, sends the mail and cleans up: the file, the attachment list,
// the list view and the main window's body text, on every path. Empty on success, else the
// text to show; nothing is sent when the fields are unsafe or the file cannot be written.
QString envoiMail(MailHost& host, const QString& captureName);
