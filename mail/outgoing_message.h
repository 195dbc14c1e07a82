#pragma once

#include "mail/composition.h"
#include "mail/mail_draft.h"

#include <QDateTime>
#include <QString>

namespace glanzer {

// Every byte of the draft as it goes out, before SMTP transparency: From, To, Subject, Date and
// a new Message-ID, then the MIME body of ComposeMessage. `hostName` names the Message-ID's
// domain when the sender's address has none.
ComposedMessage outgoingMessage(const QString& sender, const MailDraft& draft, const QDateTime& time,
                                const QString& hostName);

} // namespace glanzer
