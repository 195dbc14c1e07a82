#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

// Ends a send that runs on the stack from an event handler (a button): the send waits for the
// server letting events run, and cancel() ends that wait at once.
class SendCanceller : public QObject {
    Q_OBJECT
public:
    void cancel() { emit cancelRequested(); }

signals:
    void cancelRequested();
};

// The recipients of a text of one address per line (CR LF between lines): the lines that are
// not blank, in order. The first line is kept exactly as written, the others lose their
// leading and trailing spaces.
QStringList splitRecipients(const QString& text);

// The reason a capture name cannot name the attachment file, or an empty text.
QString captureNameError(const QString& name);

// Opens a session with the server of `settings`, sends the draft and closes. The SMTP
// client's error text, empty when the server accepted the message; "L'envoi a été annulé."
// when `canceller` cancelled it first.
QString sendDraft(const MailSettings& settings, const MailDraft& draft,
                  const SendCanceller* canceller = nullptr);

// Writes the capture as a JPEG file named after the capture (with ".bmp") in a private
// temporary folder, attaches it to the draft and sends it; the folder and the file go on every
// path. Empty on success, else the text to show; nothing is sent when the capture name, the
// sender or a recipient is unsafe, when there are more than 255 recipients, or when the file
// cannot be written. `canceller` may end the send while it waits for the server.
QString sendCapture(const MailSettings& settings, MailDraft draft, const QImage& capture,
                    const QString& captureName, const SendCanceller* canceller = nullptr);
