#pragma once

#include "mail/composition.h"

#include <QString>
#include <QStringList>

namespace glanzer {

// One message as it is to be sent.
struct MailDraft {
    QStringList recipients;
    QString subject;
    QString body;
    AttachmentList attachments;
};

} // namespace glanzer
