#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace glanzer {

// Why the server's certificate was refused, and what identifies it.
struct CertificateProblem {
    QString server;
    QString reason;
    QString subject;
    QString issuer;
    QByteArray sha256;
};

// Why a send ended without the server taking the message.
enum class SendFailure {
    None,
    // Refused before anything went out.
    CaptureNameMissing,
    CaptureNameUnsafe,
    TooManyRecipients,
    UnsafeSender,
    UnsafeRecipient,
    TemporaryFolder,    // `reason`: the system's
    CaptureUnprepared,  // `reason`: empty, or the encoder's own text
    AttachmentNotSaved, // `subject`: the file, `reason`: the system's
    AttachmentMissing,  // `subject`: the file
    AttachmentUnread,   // `reason`: the composition's text naming the file
    NoSenderAddress,
    // The connection.
    NoServerName,
    HostNotFound,
    ConnectionRefused,
    ConnectionClosed,
    TimedOut,
    SecureConnectionFailed, // `reason`: the TLS library's, or the step that failed
    CertificateRefused,     // `certificate` says which and why
    ReplyTooLong,
    NetworkError, // `reason`: the system's
    // The server's refusals, with its reply.
    GreetingRefused,
    HeloRefused,
    EhloRefused,
    StartTlsMissing,
    StartTlsRefused,
    NoKnownLoginMethod,
    LoginRejected, // 535: the login or its password
    LoginRefused,  // any other code
    SenderRefused,
    RecipientRefused, // `subject`: the recipient
    DataRefused,
    MessageRefused,
    // The user's own doing.
    Cancelled,
};

// How a send ended. The server's name and login are kept for the texts that name them.
struct SendResult {
    SendFailure failure = SendFailure::None;
    QString server;
    quint16 port = 0;
    // The connection to the server was made: a time-out then is the server's silence.
    bool connected = false;
    QString login;
    // The code and the whole text of the reply that ended the session, for a refusal.
    QByteArray code;
    QByteArray reply;
    QString subject;
    QString reason;
    std::optional<CertificateProblem> certificate;
    // The message as composed (before SMTP transparency), once it was: what went, or would have.
    QByteArray message;

    bool succeeded() const { return failure == SendFailure::None; }
};

// The most recipients one message may have.
inline constexpr int maxRecipients = 255;

} // namespace glanzer
