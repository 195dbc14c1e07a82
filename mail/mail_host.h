#pragma once

#include "mail/composition.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QTcpSocket;
class QTreeWidget;

// What the send dialog and its workflow reach on the main window: its capture and the
// program-wide mail state it keeps. The main window outlives the dialog.
struct MailHost {
    std::function<QImage()> picture; // the current capture
    const QString& smtpServer;
    const QString& senderAddress;
    quint8& recipientCount;
    quint8& attachmentCount;
    AttachmentList& attachmentList;
    QTreeWidget& lstFiles; // mirrors attachmentList: no caption, "Nom", "Taille", "Chemin d'accès"
    QString& txtDestinataire;
    QString& txtObjet;
    QString& txtBody;
    const QStringList& List2; // the texts of the current language
    QTcpSocket& Winsockmail;
    // Port 25 and the program's wait; only tests change them.
    quint16 smtpPort;
    std::chrono::milliseconds smtpTimeout;
};
