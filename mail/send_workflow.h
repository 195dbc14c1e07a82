#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The recipients of a text of one address per line (CR LF between lines): the lines that are
// not blank, in order. The first line is kept exactly as written, the others lose their
// leading and trailing spaces.
QStringList splitRecipients(const QString& text);

// The reason a capture name cannot name the attachment file, or an empty text.
QString captureNameError(const QString& name);

// Opens a session with the server of `settings`, sends the draft and closes. The SMTP
// client's error text, empty when the server accepted the message.
QString sendDraft(const MailSettings& settings, const MailDraft& draft);

// Writes the capture as a JPEG file named after the capture (with ".bmp") in a private
// temporary folder, attaches it to the draft and sends it; the folder and the file go on every
// path. Empty on success, else the text to show; nothing is sent when the capture name, the
// sender or a recipient is unsafe, when there are more than 255 recipients, or when the file
// cannot be written.
QString sendCapture(const MailSettings& settings, MailDraft draft, const QImage& capture,
                    const QString& captureName);
