#include "app/form1.h"

#include "mail/client_smtp.h"
#include "mail/form5.h"
#include "viewer/picture_box.h"

#include <QTcpSocket>

// Sending the capture by mail.

MailHost Form1::mailHost() {
    if (Winsockmail == nullptr) {
        Winsockmail = new QTcpSocket(this);
        Winsockmail->setObjectName(QStringLiteral("Winsockmail"));
    }
    return MailHost{[this] { return Picture1->picture(); },
                    smtpServer,
                    senderAddress,
                    recipientCount,
                    attachmentCount,
                    attachmentList,
                    *lstFiles,
                    txtDestinataire,
                    txtObjet,
                    txtBody,
                    List2,
                    *Winsockmail,
                    smtpPort,
                    ClientSMTP::defaultIdleTimeout};
}

void Form1::showMailDialog() {
    if (presencecapture != u"1")
        return;
    // One dialog at a time: two would share the one SMTP connection.
    if (Form5) {
        Form5->raise();
        Form5->activateWindow();
        return;
    }
    auto* dialog = new ::Form5(mailHost(), this);
    Form5 = dialog;
    dialog->show();
}
