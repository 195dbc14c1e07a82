/*
 * Tests SendResultText::message, which turns a SendResult into the text shown to the user. Given
 * nullptr it returns built-in French texts; given a loaded LanguageTexts, it takes its texts from
 * that language file. The result() helper fills a fixed server, port and login, so each expected
 * text can show where these appear, and a reply code, when present, leads the text followed by "-
 * ".
 */
#include "lang/language_texts.h"
#include "mail/send_result_text.h"

#include "tests/unit/mail/smtp_peers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// The subject field is reused by the cases for a refused recipient address and for the path of an
// attachment; reason carries system or TLS wording shown as it is.
SendResult result(SendFailure failure, QByteArray code = {}, QString subject = {}, QString reason = {}) {
    SendResult r;
    r.failure = failure;
    r.server = QStringLiteral("smtp.example.org");
    r.port = 587;
    r.login = QStringLiteral("tester");
    r.code = std::move(code);
    r.subject = std::move(subject);
    r.reason = std::move(reason);
    return r;
}

// Takes the result by value and returns a copy that is marked as connected.
SendResult connected(SendResult r) {
    r.connected = true;
    return r;
}

// None gives an empty text. TimedOut gives two different texts, depending on whether a connection
// had been made.
TEST(SendResultText, EachFailureHasItsFrenchText) {
    const QString server = QStringLiteral("\"smtp.example.org\"");
    const struct {
        SendResult result;
        QString text;
    } cases[] = {
        {result(SendFailure::None), QString()},
        {result(SendFailure::CaptureNameMissing),
         QStringLiteral("Entrez le nom de la capture : il sera le nom de la pièce jointe.")},
        {result(SendFailure::TooManyRecipients),
         QStringLiteral("Un mail ne peut avoir plus de 255 destinataires.")},
        {result(SendFailure::NoServerName),
         QStringLiteral("Aucun serveur SMTP n'est indiqué : indiquez-le dans les Options.")},
        {result(SendFailure::NoSenderAddress),
         QStringLiteral("Aucune adresse d'expéditeur n'est indiquée : indiquez-la dans les Options.")},
        {result(SendFailure::HostNotFound),
         QStringLiteral("Impossible de se connecter au serveur SMTP") + server + u'.'},
        {result(SendFailure::ConnectionRefused),
         QStringLiteral("Connexion refusée par le serveur ") + server + QStringLiteral(" sur le port 587.")},
        // No connection made: the server and the port are named.
        {result(SendFailure::TimedOut),
         QStringLiteral("Le serveur SMTP ") + server +
             QStringLiteral(
                 " ne répond pas sur le port 587.\r\nVérifiez votre connexion réseau ou internet.")},
        // The server went silent once connected.
        {connected(result(SendFailure::TimedOut)),
         QStringLiteral(
             "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet.")},
        {result(SendFailure::GreetingRefused, "554"),
         QStringLiteral("554- Impossible de se connecter au serveur SMTP") + server + u'.'},
        {result(SendFailure::EhloRefused, "502"),
         QStringLiteral("502- Le serveur SMTP ") + server + QStringLiteral(" a refusé EHLO.")},
        {result(SendFailure::LoginRejected),
         QStringLiteral("Le serveur SMTP ") + server +
             QStringLiteral(" a refusé l'identifiant \"tester\" ou son mot de passe.")},
        {result(SendFailure::LoginRefused, "454"),
         QStringLiteral("454- Le serveur SMTP ") + server +
             QStringLiteral(" a refusé la connexion de \"tester\".")},
        {result(SendFailure::RecipientRefused, "550", QStringLiteral("b@y")),
         QStringLiteral("550- Adresse mail de  \"b@y\" non reconnu par le serveur SMTP ") + server + u'.'},
        {result(SendFailure::SecureConnectionFailed, {}, {}, QStringLiteral("STARTTLS")),
         QStringLiteral("La connexion sécurisée avec le serveur SMTP ") + server +
             QStringLiteral(" a échoué :\r\nSTARTTLS")},
        {result(SendFailure::AttachmentNotSaved, {}, QStringLiteral("/tmp/x.jpg"),
                QStringLiteral("No space")),
         QStringLiteral(
             "La pièce jointe n'a pas pu être enregistrée dans le fichier\n/tmp/x.jpg\n\nNo space")},
        {result(SendFailure::Cancelled), QStringLiteral("L'envoi a été annulé.")},
        // The system's reason, without a number.
        {result(SendFailure::NetworkError, {}, {}, QStringLiteral("Network unreachable")),
         QStringLiteral("Network unreachable")},
    };
    // nullptr selects the built-in texts.
    for (const auto& c : cases)
        EXPECT_EQ(SendResultText::message(c.result, nullptr), c.text) << int(c.result.failure);
}

// The certificate text gives the reason, then the subject, the issuer and the fingerprint, with
// the fingerprint bytes written as uppercase hex pairs joined by ':' ("\x01\xab" gives "01:AB").
TEST(SendResultText, ACertificateIsDescribedLineByLineAndTextsComeFromTheLanguageFile) {
    SendResult r = result(SendFailure::CertificateRefused);
    r.certificate = CertificateProblem{r.server, QStringLiteral("self-signed"), QStringLiteral("CN=a"),
                                       QStringLiteral("CN=b"), QByteArray("\x01\xab", 2)};
    EXPECT_EQ(
        SendResultText::message(r, nullptr),
        QStringLiteral("Le certificat du serveur SMTP \"smtp.example.org\" n'est pas reconnu :\r\n"
                       "self-signed\r\n\r\nSujet : CN=a\r\nÉmetteur : CN=b\r\nEmpreinte SHA-256 : 01:AB"));

    // The language file lives in a temporary folder that is removed when the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile language(folder.filePath(QStringLiteral("glanzerlang.ini")));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    // Only the cancel text and the certificate labels are given; %1 receives the quoted server
    // name.
    language.write("[English]\r\nF215=The send was cancelled.\r\nF203=The certificate of %1 is not known:\r\n"
                   "F216=Subject:\r\nF217=Issuer:\r\nF218=SHA-256 fingerprint:\r\n");
    language.close();
    LanguageTexts english(language.fileName());
    // The texts are read by load(), so it has to run before message() uses them.
    english.load();
    EXPECT_EQ(SendResultText::message(result(SendFailure::Cancelled), &english),
              QStringLiteral("The send was cancelled."));
    // Only the wording changes with the language file; the line breaks and the blank line of the
    // certificate text stay where they were.
    EXPECT_EQ(SendResultText::message(r, &english),
              QStringLiteral("The certificate of \"smtp.example.org\" is not known:\r\nself-signed\r\n\r\n"
                             "Subject: CN=a\r\nIssuer: CN=b\r\nSHA-256 fingerprint: 01:AB"));
}

} // namespace
