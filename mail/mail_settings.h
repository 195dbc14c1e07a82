#pragma once

#include <QString>

#include <chrono>

// Where and as whom mail goes: read from the settings when the program starts.
struct MailSettings {
    QString smtpServer;
    QString senderAddress;
    quint16 port = 25;
    // The longest a wait for the server lasts without a byte going out or coming in.
    std::chrono::milliseconds idleTimeout{60000};
    // The longest a whole send lasts, from the connection to the server's last reply, before the
    // time its message takes at 64 KiB/s is added.
    std::chrono::milliseconds sendTimeout{60000};
};
