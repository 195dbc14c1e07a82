/*
 * Turns a SendResult into the text of its failure box, in the user's language, or in French when
 * no language is given. message() picks one entry per SendFailure and fills it with what the
 * result carries: the quoted server, the port, the login, the recipient or the system's reason.
 * The server's refusals are led by its reply code and "- ". Texts hides whether a language is
 * present, and certificateText lays out a refused certificate over several lines.
 */
#include "mail/send_result_text.h"

#include "io/system_error.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"

namespace glanzer {

namespace SendResultText {

namespace {

// One reply line break and the line after it: the language file holds one line per entry.
const QString lineBreak = QStringLiteral("\r\n");

// Wraps a name in double quotes that become part of the text, so a server abc is shown as "abc".
QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// A fingerprint as colon-separated hexadecimal pairs, as certificate viewers show it.
QString fingerprintText(const QByteArray& sha256) {
    // toHex(':') puts a colon between the two hex digits of each byte: bytes 0xab 0x01 give
    // "ab:01", upper-cased to "AB:01". A 32-byte SHA-256 gives 32 pairs and 31 colons.
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

// Looks a key up in the given language, or in French when the pointer is null. It holds only the
// pointer, so the LanguageTexts must outlive it.
class Texts {
public:
    explicit Texts(const LanguageTexts* texts)
        : m_texts(texts) {}
    QString operator()(Lang::TextKey key) const {
        return m_texts != nullptr ? m_texts->text(key) : Lang::frenchText(key);
    }
    // "fr_FR" stands for the French fallback, so system errors are told in the same language as
    // the texts around them.
    QString locale() const { return m_texts != nullptr ? m_texts->locale().name() : QStringLiteral("fr_FR"); }

private:
    const LanguageTexts* m_texts;
};

// A result without a certificate problem gets a default-built one through value_or: the reason,
// subject, issuer and fingerprint come out empty instead of failing. The blank line sets the
// reason apart from the lines that identify the certificate.
QString certificateText(const SendResult& r, const Texts& t) {
    const CertificateProblem problem = r.certificate.value_or(CertificateProblem{});
    return t(Lang::TextKey::CertificateUnknown).arg(quoted(r.server)) + lineBreak + problem.reason +
           lineBreak + lineBreak + t(Lang::TextKey::CertificateSubject) + u' ' + problem.subject + lineBreak +
           t(Lang::TextKey::CertificateIssuer) + u' ' + problem.issuer + lineBreak +
           t(Lang::TextKey::CertificateFingerprint) + u' ' + fingerprintText(problem.sha256);
}

} // namespace

QString message(const SendResult& r, const LanguageTexts* texts) {
    const Texts t(texts);
    // Quoted once for every case that names the server.
    const QString server = quoted(r.server);
    // The server's refusals begin with its code, as it gave it.
    const QString code = QString::fromLatin1(r.code) + QStringLiteral("- ");
    switch (r.failure) {
    case SendFailure::None:
        return {};
    case SendFailure::CaptureNameMissing:
        return t(Lang::TextKey::CaptureNameMissing);
    case SendFailure::CaptureNameUnsafe:
        return t(Lang::TextKey::CaptureNameInvalid);
    case SendFailure::TooManyRecipients:
        // Fills the entry's placeholder with 255, the same bound CaptureSend enforces.
        return t(Lang::TextKey::TooManyRecipients).arg(maxRecipients);
    case SendFailure::UnsafeSender:
        return t(Lang::TextKey::SenderHasControl);
    case SendFailure::UnsafeRecipient:
        return t(Lang::TextKey::RecipientHasControl);
    case SendFailure::TemporaryFolder:
        // The system's reason is translated by SystemError into the locale of the texts and goes
        // on the line after the program's own text.
        return t(Lang::TextKey::AttachmentFolderFailed) + lineBreak +
               SystemError::inLanguage(r.reason, t.locale());
    case SendFailure::CaptureUnprepared:
        // The encoder's own text stands alone when it gave one; only an empty reason falls back to
        // the general text.
        return r.reason.isEmpty() ? t(Lang::TextKey::AttachmentPrepareFailed) : r.reason;
    case SendFailure::AttachmentNotSaved:
        // The file's path goes on its own line and the system's reason after a blank line, with
        // bare LF where the other cases use CR LF.
        return t(Lang::TextKey::AttachmentSaveFailure) + u'\n' + r.subject + QStringLiteral("\n\n") +
               r.reason;
    case SendFailure::AttachmentMissing:
        return t(Lang::TextKey::AttachmentWriteFailed) + lineBreak + quoted(r.subject) + u'.';
    case SendFailure::AttachmentUnread:
        // The composition's text already names the file, so it is shown as it is.
        return r.reason;
    case SendFailure::NoSenderAddress:
        return t(Lang::TextKey::NoSenderAddress);
    case SendFailure::NoServerName:
        return t(Lang::TextKey::NoSmtpServer);
    case SendFailure::HostNotFound:
        return t(Lang::TextKey::SmtpConnectFailed) + server + u'.';
    case SendFailure::ConnectionRefused:
        return t(Lang::TextKey::ServerRefused) + server + u' ' + t(Lang::TextKey::OnPort).arg(r.port) + u'.';
    case SendFailure::ConnectionClosed:
        return t(Lang::TextKey::SmtpConnectionLost);
    case SendFailure::TimedOut:
        // Before the connection was made, the server and the port fill the entry's first and
        // second placeholders; after it, the silence is told without them.
        if (!r.connected)
            return t(Lang::TextKey::ServerSilent).arg(server).arg(r.port) + lineBreak +
                   t(Lang::TextKey::CheckNetwork);
        return t(Lang::TextKey::SmtpUnreachable) + lineBreak + t(Lang::TextKey::CheckNetwork);
    case SendFailure::SecureConnectionFailed:
        return t(Lang::TextKey::SecureConnectionFailed).arg(server) + lineBreak + r.reason;
    case SendFailure::CertificateRefused:
        return certificateText(r, t);
    case SendFailure::ReplyTooLong:
        return t(Lang::TextKey::ReplyTooLong).arg(server);
    case SendFailure::NetworkError:
        return SystemError::inLanguage(r.reason, t.locale());
    case SendFailure::GreetingRefused:
        return code + t(Lang::TextKey::SmtpConnectFailed) + server + u'.';
    case SendFailure::HeloRefused:
        return code + t(Lang::TextKey::SmtpConnectionRefused) + server + u'.';
    case SendFailure::EhloRefused:
        // This entry places the code itself through a placeholder instead of the leading "code- "
        // prefix, with the server as the second placeholder.
        return t(Lang::TextKey::EhloRefused).arg(QString::fromLatin1(r.code), server);
    case SendFailure::StartTlsMissing:
        return t(Lang::TextKey::NoStartTls).arg(server);
    case SendFailure::StartTlsRefused:
        return t(Lang::TextKey::StartTlsRefused).arg(QString::fromLatin1(r.code), server);
    case SendFailure::NoKnownLoginMethod:
        return t(Lang::TextKey::NoKnownAuthMethod).arg(server);
    case SendFailure::LoginRejected:
        // 535 is the refusal of the login or its password; any other code gives LoginRefused
        // below, which also shows that code.
        return t(Lang::TextKey::CredentialsRefused).arg(server, quoted(r.login));
    case SendFailure::LoginRefused:
        return t(Lang::TextKey::AuthenticationRefused)
            .arg(QString::fromLatin1(r.code), server, quoted(r.login));
    case SendFailure::SenderRefused:
        return code + t(Lang::TextKey::SenderRefused) + server + u'.';
    case SendFailure::RecipientRefused:
        return code + t(Lang::TextKey::RecipientRefusedStart) + quoted(r.subject) +
               t(Lang::TextKey::RecipientRefusedEnd) + server + u'.';
    case SendFailure::DataRefused:
        return code + t(Lang::TextKey::HeaderSendFailed);
    case SendFailure::MessageRefused:
        return code + t(Lang::TextKey::BodySendFailed);
    case SendFailure::Cancelled:
        return t(Lang::TextKey::SendCancelled);
    }
    // The switch covers every listed SendFailure, so only a value outside the enum reaches this
    // line.
    return {};
}

} // namespace SendResultText

} // namespace glanzer
