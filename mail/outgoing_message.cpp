#include "mail/outgoing_message.h"

#include <QUuid>

namespace glanzer {

ComposedMessage outgoingMessage(const QString& sender, const MailDraft& draft, const QDateTime& time,
                                const QString& hostName) {
    // The header fields go first into the one buffer the whole message is written in.
    return composeMessage(
        draft.body, draft.attachments,
        Composition::fromLine(sender) + Composition::toHeader(draft.recipients) +
            Composition::subjectLine(draft.subject) + Composition::dateLine(time) +
            Composition::messageIdLine(sender, hostName, QUuid::createUuid().toByteArray(QUuid::Id128)));
}

} // namespace glanzer
