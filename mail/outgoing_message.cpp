#include "mail/outgoing_message.h"

#include <QUuid>

ComposedMessage outgoingMessage(const QString& sender, const MailDraft& draft, const QDateTime& time,
                                const QString& hostName) {
    ComposedMessage message = ComposeMessage(draft.body, draft.attachments);
    message.text.prepend(
        Composition::fromLine(sender) + Composition::toHeader(draft.recipients) +
        Composition::subjectLine(draft.subject) + Composition::dateLine(time) +
        Composition::messageIdLine(sender, hostName, QUuid::createUuid().toByteArray(QUuid::Id128)));
    return message;
}
