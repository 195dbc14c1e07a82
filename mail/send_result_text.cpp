#include "mail/send_result_text.h"

#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "platform/system_error.h"

namespace SendResultText {

namespace {

// One reply line break and the line after it: the language file holds one line per entry.
const QString lineBreak = QStringLiteral("\r\n");

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// A fingerprint as colon-separated hexadecimal pairs, as certificate viewers show it.
QString fingerprintText(const QByteArray& sha256) {
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

class Texts {
public:
    explicit Texts(const LanguageTexts* texts)
        : m_texts(texts) {}
    QString operator()(const char16_t* key) const {
        const QString name = QString::fromUtf16(key);
        const QString french = Lang::builtInText(name);
        return m_texts != nullptr ? m_texts->lookUp(name, french) : french;
    }
    QString locale() const { return m_texts != nullptr ? m_texts->locale().name() : QStringLiteral("fr_FR"); }

private:
    const LanguageTexts* m_texts;
};

QString certificateText(const SendResult& r, const Texts& t) {
    const CertificateProblem problem = r.certificate.value_or(CertificateProblem{});
    return t(u"F203").arg(quoted(r.server)) + lineBreak + problem.reason + lineBreak + lineBreak +
           t(u"F216") + u' ' + problem.subject + lineBreak + t(u"F217") + u' ' + problem.issuer + lineBreak +
           t(u"F218") + u' ' + fingerprintText(problem.sha256);
}

} // namespace

QString message(const SendResult& r, const LanguageTexts* texts) {
    const Texts t(texts);
    const QString server = quoted(r.server);
    // The server's refusals begin with its code, as it gave it.
    const QString code = QString::fromLatin1(r.code) + QStringLiteral("- ");
    switch (r.failure) {
    case SendFailure::None:
        return {};
    case SendFailure::CaptureNameMissing:
        return t(u"F210");
    case SendFailure::CaptureNameUnsafe:
        return t(u"F211");
    case SendFailure::TooManyRecipients:
        return t(u"F212").arg(maxRecipients);
    case SendFailure::UnsafeSender:
        return t(u"F208");
    case SendFailure::UnsafeRecipient:
        return t(u"F209");
    case SendFailure::TemporaryFolder:
        return t(u"F176") + lineBreak + SystemError::inLanguage(r.reason, t.locale());
    case SendFailure::CaptureUnprepared:
        return r.reason.isEmpty() ? t(u"F177") : r.reason;
    case SendFailure::AttachmentNotSaved:
        return t(u"F207") + u'\n' + r.subject + QStringLiteral("\n\n") + r.reason;
    case SendFailure::AttachmentMissing:
        return t(u"F178") + lineBreak + quoted(r.subject) + u'.';
    case SendFailure::AttachmentUnread:
        return r.reason;
    case SendFailure::NoServerName:
        return t(u"F164") + server + u'.';
    case SendFailure::HostNotFound:
        return t(u"F167") + server + u'.';
    case SendFailure::ConnectionRefused:
        return t(u"F175") + server + u'.';
    case SendFailure::ConnectionClosed:
        return t(u"F214");
    case SendFailure::TimedOut:
        return t(u"F213") + lineBreak + t(u"F219");
    case SendFailure::SecureConnectionFailed:
        return t(u"F205").arg(server) + lineBreak + r.reason;
    case SendFailure::CertificateRefused:
        return certificateText(r, t);
    case SendFailure::ReplyTooLong:
        return t(u"F174").arg(server);
    case SendFailure::NetworkError:
        return SystemError::inLanguage(r.reason, t.locale());
    case SendFailure::GreetingRefused:
        return code + t(u"F167") + server + u'.';
    case SendFailure::HeloRefused:
        return code + t(u"F168") + server + u'.';
    case SendFailure::EhloRefused:
        return t(u"F197").arg(QString::fromLatin1(r.code), server);
    case SendFailure::StartTlsMissing:
        return t(u"F198").arg(server);
    case SendFailure::StartTlsRefused:
        return t(u"F199").arg(QString::fromLatin1(r.code), server);
    case SendFailure::NoKnownLoginMethod:
        return t(u"F202").arg(server);
    case SendFailure::LoginRejected:
        return t(u"F200").arg(server, quoted(r.login));
    case SendFailure::LoginRefused:
        return t(u"F201").arg(QString::fromLatin1(r.code), server, quoted(r.login));
    case SendFailure::SenderRefused:
        return code + t(u"F169") + server + u'.';
    case SendFailure::RecipientRefused:
        return code + t(u"F170") + quoted(r.subject) + t(u"F171") + server + u'.';
    case SendFailure::DataRefused:
        return code + t(u"F172");
    case SendFailure::MessageRefused:
        return code + t(u"F173");
    case SendFailure::Cancelled:
        return t(u"F215");
    }
    return {};
}

} // namespace SendResultText
