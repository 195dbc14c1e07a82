#pragma once

#include "mail/send_result_text.h"
#include "mail/send_workflow.h"

#include <QEventLoop>

namespace glanzer {

// Runs one send to its end; the text of its failure, empty on success. A benchmark waits for
// the send, as the program's window never does.
inline QString sendToTheEnd(const MailSettings& settings, const MailDraft& draft, const QImage& capture) {
    CaptureSend send(settings, draft, capture, QStringLiteral("ecran"));
    SendResult result;
    QEventLoop loop;
    QObject::connect(&send, &CaptureSend::finished, &loop, [&](const SendResult& r) {
        result = r;
        loop.quit();
    });
    send.start();
    loop.exec();
    return SendResultText::message(result, nullptr);
}

} // namespace glanzer
