/*
 * Holds the one table that binds each TextKey to its four-character language-file key, the place
 * the text is used, and its built-in French text, and answers lookups by name or by key. A
 * compile-time check proves the table's order, which keyText relies on to index directly by the
 * enum's value. Lookups by key scan the table from the start.
 */
#include "lang/key_table.h"

#include <algorithm>
#include <iterator>

namespace glanzer {

namespace Lang {

namespace {

// Entry i must carry the name TextKey(i) and a key greater than that of entry i-1. Gaps in the
// numbering, such as F179 or F220 to F229, are allowed; a repeated key, an out-of-order key or a
// skipped name stops the build.
constexpr KeyText table[] = {
    {TextKey::FileMenu, u"F100", KeyUse::MainWindow, u"&Fichier"},
    {TextKey::Save, u"F101", KeyUse::MainWindow, u"&Enregistrer"},
    {TextKey::Print, u"F102", KeyUse::MainWindow, u"&Imprimer"},
    {TextKey::Quit, u"F103", KeyUse::MainWindow, u"&Quitter"},
    {TextKey::Help, u"F104", KeyUse::MainWindow, u"&Aide"},
    {TextKey::About, u"F105", KeyUse::MainWindow, u"A &propos"},
    {TextKey::CapturesTab, u"F106", KeyUse::MainWindow, u"Captures"},
    {TextKey::ViewerTab, u"F107", KeyUse::MainWindow, u"Visualisation de la Capture"},
    {TextKey::CaptureKinds, u"F108", KeyUse::MainWindow, u"Type de captures"},
    {TextKey::ScreenKind, u"F109", KeyUse::MainWindow,
     u"Capture d'écran (Tout ce qui est visible à l'écran)"},
    {TextKey::ActiveWindowKind, u"F110", KeyUse::MainWindow,
     u"Capture de la fenêtre active (Fenêtre en cours d'utilisation)"},
    {TextKey::RegionKind, u"F111", KeyUse::MainWindow, u"Capture d'une région de la fenêtre"},
    {TextKey::StartCapture, u"F112", KeyUse::MainWindow, u"&Commencer la capture"},
    {TextKey::EraseCapture, u"F113", KeyUse::MainWindow, u"Effacer la Capture"},
    {TextKey::SaveCapture, u"F114", KeyUse::MainWindow, u"Enregistrer la capture"},
    {TextKey::PrintCapture, u"F115", KeyUse::MainWindow, u"Imprimer la capture"},
    {TextKey::LanguageMenu, u"F116", KeyUse::MainWindow, u"&Langue"},
    {TextKey::QuitQuestion, u"F117", KeyUse::Message, u"Voulez-vous quitter ?"},
    {TextKey::Confirmation, u"F118", KeyUse::Message, u"Confirmation"},
    {TextKey::Options, u"F119", KeyUse::OptionsDialog, u"Options"},
    {TextKey::CaptureKeys, u"F120", KeyUse::OptionsDialog, u"Commandes clavier pour Capture   :"},
    {TextKey::Cancel, u"F121", KeyUse::Dialogs, u"Annuler"},
    {TextKey::ScannerKind, u"F122", KeyUse::MainWindow, u"Capture par acquisition"},
    {TextKey::ScannerOpenFailed, u"F123", KeyUse::Message, u"Impossible d'ouvrir la source de donnée"},
    {TextKey::ScannerTransferFailed, u"F124", KeyUse::Message, u"Impossible d'initier le transfert"},
    {TextKey::ScanCancelled, u"F125", KeyUse::Message, u"Acquisition annulée"},
    {TextKey::ScannerChoiceCancelled, u"F126", KeyUse::Message, u"L'utilisateur a annulé !"},
    {TextKey::ScannerChoiceFailed, u"F127", KeyUse::Message, u"Une erreur twain est survenue !"},
    {TextKey::UnexpectedError, u"F128", KeyUse::Message, u"Erreur inatendue !"},
    {TextKey::MailSettings, u"F129", KeyUse::OptionsDialog, u"Paramètres Mail"},
    {TextKey::SmtpServer, u"F130", KeyUse::OptionsDialog, u"Serveur SMTP"},
    {TextKey::SenderAddress, u"F131", KeyUse::OptionsDialog, u"Adresse Mail de l'expéditeur (De)"},
    {TextKey::MailCapture, u"F132", KeyUse::MainWindow, u"Envoyer la capture par mail"},
    {TextKey::CaptureName, u"F133", KeyUse::MailDialog, u"Nom de la capture :"},
    {TextKey::Recipients, u"F134", KeyUse::MailDialog, u"Destinataire (A) :"},
    {TextKey::Subject, u"F135", KeyUse::MailDialog, u"Objet :"},
    {TextKey::Send, u"F136", KeyUse::MailDialog, u"Envoyer"},
    {TextKey::EnterOptions, u"F137", KeyUse::Message, u"Entrer les options !"},
    {TextKey::SaveFailure, u"F138", KeyUse::Message,
     u"La capture n'a pas pu être enregistrée dans le fichier"},
    {TextKey::SelectSource, u"F139", KeyUse::ScannerDialogs, u"Sélectionner la source"},
    {TextKey::Vendor, u"F140", KeyUse::ScannerDialogs, u"Fabricant"},
    {TextKey::Model, u"F141", KeyUse::ScannerDialogs, u"Modèle"},
    {TextKey::DeviceName, u"F142", KeyUse::ScannerDialogs, u"Nom"},
    {TextKey::Select, u"F143", KeyUse::ScannerDialogs, u"Sélectionner"},
    {TextKey::ScannerCancel, u"F144", KeyUse::ScannerDialogs, u"Annuler"},
    {TextKey::Scan, u"F145", KeyUse::ScannerDialogs, u"Numériser"},
    {TextKey::ScanSource, u"F146", KeyUse::ScannerDialogs, u"Source"},
    {TextKey::ScanMode, u"F147", KeyUse::ScannerDialogs, u"Mode"},
    {TextKey::ScanResolution, u"F148", KeyUse::ScannerDialogs, u"Résolution (ppp)"},
    {TextKey::Acquisition, u"F149", KeyUse::ScannerDialogs, u"Acquisition"},
    {TextKey::PageProgress, u"F150", KeyUse::ScannerDialogs, u"Numérisation de la page %1…"},
    {TextKey::DiskFull, u"F151", KeyUse::Message, u"Impossible d'enregistrer. disque plein ?"},
    {TextKey::HelpPage, u"F152", KeyUse::HelpPage, u"aide glanzer.html"},
    {TextKey::HelpFailure, u"F153", KeyUse::Message, u"Impossible d'ouvrir le guide d'utilisation"},
    {TextKey::AboutDescription, u"F154", KeyUse::AboutBox, u"Capture d'écran, impression et envoi par mail"},
    {TextKey::WebSite, u"F155", KeyUse::AboutBox, u"Site Web : "},
    {TextKey::MailAddress, u"F156", KeyUse::AboutBox, u"E-Mail :  "},
    {TextKey::SystemInfo, u"F157", KeyUse::AboutBox, u"&Infos système..."},
    {TextKey::SystemInfoUnavailable, u"F158", KeyUse::Message,
     u"Les informations système ne sont pas disponibles actuellement"},
    {TextKey::BitmapFiles, u"F159", KeyUse::SaveDialog, u"Fichiers Bitmap (*.bmp)"},
    {TextKey::GifFiles, u"F160", KeyUse::SaveDialog, u"Fichiers Compuserve (*.gif)"},
    {TextKey::JpegFiles, u"F161", KeyUse::SaveDialog, u"Fichiers Jpg Images(*.jpg)"},
    {TextKey::PngFiles, u"F162", KeyUse::SaveDialog, u"Fichiers PNG (*.png)"},
    {TextKey::UntitledName, u"F163", KeyUse::SaveDialog, u"Sans_Nom"},
    // The SMTP session's and the attachment's failures.
    {TextKey::SmtpConnectionBroken, u"F164", KeyUse::Message,
     u"La connexion avec le serveur SMTP a été interrompue :"},
    {TextKey::UnexpectedSocketError, u"F165", KeyUse::Message, u"Erreur Winsock inattendue."},
    {TextKey::ErrorNumber, u"F166", KeyUse::Message, u"Erreur n°%1"},
    {TextKey::SmtpConnectFailed, u"F167", KeyUse::Message, u"Impossible de se connecter au serveur SMTP"},
    {TextKey::SmtpConnectionRefused, u"F168", KeyUse::Message, u"Connexion refusée par le serveur SMTP"},
    {TextKey::SenderRefused, u"F169", KeyUse::Message,
     u"Votre adresse mail n'est pas reconnu par le serveur SMTP "},
    {TextKey::RecipientRefusedStart, u"F170", KeyUse::Message, u"Adresse mail de  "},
    {TextKey::RecipientRefusedEnd, u"F171", KeyUse::Message, u" non reconnu par le serveur SMTP "},
    {TextKey::HeaderSendFailed, u"F172", KeyUse::Message, u"Erreur lors de l'envoi de l'en-tête du mail."},
    {TextKey::BodySendFailed, u"F173", KeyUse::Message, u"Erreur lors de l'envoie du contenu du mail."},
    {TextKey::ReplyTooLong, u"F174", KeyUse::Message,
     u"Le serveur SMTP %1 a envoyé une réponse trop longue : la connexion a été fermée."},
    {TextKey::ServerRefused, u"F175", KeyUse::Message, u"Connexion refusée par le serveur "},
    {TextKey::AttachmentFolderFailed, u"F176", KeyUse::Message,
     u"Impossible de créer le dossier temporaire de la pièce jointe :"},
    {TextKey::AttachmentPrepareFailed, u"F177", KeyUse::Message,
     u"Impossible de préparer la capture pour l'envoi."},
    {TextKey::AttachmentWriteFailed, u"F178", KeyUse::Message, u"Impossible d'écrire la pièce jointe :"},
    // The mail connection and the send.
    {TextKey::Port, u"F180", KeyUse::OptionsDialog, u"Port :"},
    {TextKey::Security, u"F181", KeyUse::OptionsDialog, u"Sécurité :"},
    {TextKey::NoSecurity, u"F182", KeyUse::OptionsDialog, u"Aucune"},
    {TextKey::Login, u"F183", KeyUse::OptionsDialog, u"Identifiant :"},
    {TextKey::Password, u"F184", KeyUse::OptionsDialog, u"Mot de passe :"},
    {TextKey::ClearTextWarning, u"F185", KeyUse::OptionsDialog,
     u"Sans sécurité, le mot de passe circule en clair sur le réseau."},
    {TextKey::PortInvalid, u"F186", KeyUse::Message, u"Le port doit être un nombre de 1 à 65535."},
    {TextKey::LoginInvalid, u"F187", KeyUse::Message,
     u"L'identifiant ne peut contenir de caractère de contrôle."},
    {TextKey::PasswordStoreFailed, u"F188", KeyUse::Message,
     u"Le mot de passe n'a pas pu être enregistré dans le trousseau :"},
    {TextKey::PasswordReadFailed, u"F189", KeyUse::Message,
     u"Le mot de passe n'a pas pu être lu dans le trousseau :"},
    {TextKey::PasswordQuestion, u"F190", KeyUse::Message,
     u"Mot de passe de %1 sur %2 (pour cet envoi seulement) :"},
    {TextKey::Connecting, u"F191", KeyUse::MailDialog, u"Connexion…"},
    {TextKey::SendProgress, u"F192", KeyUse::MailDialog, u"Envoi… %1 % (%2 octets sur %3)"},
    {TextKey::SendDone, u"F193", KeyUse::MailDialog, u"Terminé"},
    {TextKey::WaitingForKeyring, u"F194", KeyUse::MailDialog, u"Attente du trousseau de mots de passe…"},
    {TextKey::SaveMessage, u"F195", KeyUse::Message, u"Enregistrer le message…"},
    {TextKey::MessageSaveFailure, u"F196", KeyUse::Message,
     u"Le message n'a pas pu être enregistré dans le fichier"},
    {TextKey::EhloRefused, u"F197", KeyUse::Message, u"%1- Le serveur SMTP %2 a refusé EHLO."},
    {TextKey::NoStartTls, u"F198", KeyUse::Message,
     u"Le serveur SMTP %1 ne propose pas STARTTLS : rien n'a été envoyé."},
    {TextKey::StartTlsRefused, u"F199", KeyUse::Message,
     u"%1- Le serveur SMTP %2 a refusé STARTTLS : rien n'a été envoyé."},
    {TextKey::CredentialsRefused, u"F200", KeyUse::Message,
     u"Le serveur SMTP %1 a refusé l'identifiant %2 ou son mot de passe."},
    {TextKey::AuthenticationRefused, u"F201", KeyUse::Message,
     u"%1- Le serveur SMTP %2 a refusé la connexion de %3."},
    {TextKey::NoKnownAuthMethod, u"F202", KeyUse::Message,
     u"Le serveur SMTP %1 ne propose aucune méthode de connexion que Glanzer connaisse (PLAIN, LOGIN) : le "
     u"mot de passe n'a pas été envoyé."},
    {TextKey::CertificateUnknown, u"F203", KeyUse::Message,
     u"Le certificat du serveur SMTP %1 n'est pas reconnu :"},
    {TextKey::TrustCertificate, u"F204", KeyUse::Message, u"Faire confiance à ce certificat"},
    {TextKey::SecureConnectionFailed, u"F205", KeyUse::Message,
     u"La connexion sécurisée avec le serveur SMTP %1 a échoué :"},
    {TextKey::StopSendQuestion, u"F206", KeyUse::Message,
     u"Un mail est en cours d'envoi. Voulez-vous arrêter l'envoi et quitter ?"},
    {TextKey::AttachmentSaveFailure, u"F207", KeyUse::Message,
     u"La pièce jointe n'a pas pu être enregistrée dans le fichier"},
    {TextKey::SenderHasControl, u"F208", KeyUse::Message,
     u"L'adresse de l'expéditeur contient un retour à la ligne ou un caractère de contrôle : le mail n'a pas "
     u"été envoyé."},
    {TextKey::RecipientHasControl, u"F209", KeyUse::Message,
     u"Une adresse de destinataire contient un caractère de contrôle : le mail n'a pas été envoyé."},
    {TextKey::CaptureNameMissing, u"F210", KeyUse::Message,
     u"Entrez le nom de la capture : il sera le nom de la pièce jointe."},
    {TextKey::CaptureNameInvalid, u"F211", KeyUse::Message,
     u"Le nom de la capture ne peut contenir ni \\, ni /, ni :, ni guillemet, ni caractère de contrôle."},
    {TextKey::TooManyRecipients, u"F212", KeyUse::Message,
     u"Un mail ne peut avoir plus de %1 destinataires."},
    {TextKey::SmtpUnreachable, u"F213", KeyUse::Message, u"Impossible d'accéder au serveur SMTP."},
    {TextKey::SmtpConnectionLost, u"F214", KeyUse::Message,
     u"La connexion avec le serveur SMTP a été interrompue."},
    {TextKey::SendCancelled, u"F215", KeyUse::Message, u"L'envoi a été annulé."},
    {TextKey::CertificateSubject, u"F216", KeyUse::Message, u"Sujet :"},
    {TextKey::CertificateIssuer, u"F217", KeyUse::Message, u"Émetteur :"},
    {TextKey::CertificateFingerprint, u"F218", KeyUse::Message, u"Empreinte SHA-256 :"},
    {TextKey::CheckNetwork, u"F219", KeyUse::Message, u"Vérifiez votre connexion réseau ou internet."},
    // The desktop's screenshot portal and shortcut.
    {TextKey::PortalCancelled, u"F230", KeyUse::Message, u"La capture a été annulée par le bureau."},
    {TextKey::PortalRefused, u"F231", KeyUse::Message, u"Le bureau a refusé la capture."},
    {TextKey::PortalNoAnswer, u"F232", KeyUse::Message,
     u"Le portail de capture du bureau n'a pas répondu à temps."},
    {TextKey::NoPortal, u"F233", KeyUse::Message,
     u"Ce bureau n'offre pas de portail de capture d'écran (xdg-desktop-portal)."},
    {TextKey::NoSessionBus, u"F234", KeyUse::Message,
     u"Pas de bus de session D-Bus : le portail de capture du bureau est injoignable."},
    {TextKey::PortalNotLocalFile, u"F235", KeyUse::Message,
     u"Le portail de capture a rendu une adresse qui n'est pas un fichier local."},
    {TextKey::PortalNotPicture, u"F236", KeyUse::Message,
     u"Le portail de capture a rendu un fichier qui n'est pas une image."},
    {TextKey::PortalWrongSize, u"F237", KeyUse::Message,
     u"L'image rendue par le portail de capture n'a pas la taille de l'écran."},
    {TextKey::WholeScreenInstead, u"F238", KeyUse::Message,
     u"Le bureau ne désigne pas la fenêtre active : tout l'écran a été capturé."},
    {TextKey::DesktopShortcutHint, u"F239", KeyUse::OptionsDialog,
     u"Ce bureau ne laisse pas un programme lire les touches : réglez la combinaison dans les raccourcis "
     u"clavier du bureau, avec la commande :"},
    {TextKey::CopyCommand, u"F240", KeyUse::OptionsDialog, u"Copier"},
    {TextKey::SettingsUnreadable, u"F250", KeyUse::Message,
     u"Le fichier des réglages n'a pas pu être lu : Glanzer garde ses réglages par défaut et ne modifie pas "
     u"ce fichier."},
    {TextKey::NoSmtpServer, u"F251", KeyUse::Message,
     u"Aucun serveur SMTP n'est indiqué : indiquez-le dans les Options."},
    {TextKey::NoSenderAddress, u"F252", KeyUse::Message,
     u"Aucune adresse d'expéditeur n'est indiquée : indiquez-la dans les Options."},
    {TextKey::OnPort, u"F253", KeyUse::Message, u"sur le port %1"},
    {TextKey::ServerSilent, u"F254", KeyUse::Message, u"Le serveur SMTP %1 ne répond pas sur le port %2."},
    {TextKey::NoScannerFound, u"F255", KeyUse::Message, u"Aucun scanner n'a été trouvé."},
    {TextKey::CopyCapture, u"F256", KeyUse::MainWindow, u"C&opier"},
    {TextKey::ClipboardRefused, u"F257", KeyUse::Message,
     u"La capture n'a pas pu être mise dans le presse-papiers : un autre programme le garde."},
    {TextKey::ViewMenu, u"F258", KeyUse::MainWindow, u"&Affichage"},
    {TextKey::FitToViewport, u"F259", KeyUse::MainWindow, u"&Ajuster"},
    {TextKey::ActualSize, u"F260", KeyUse::MainWindow, u"&100 %"},
    {TextKey::CaptureDelay, u"F261", KeyUse::MainWindow, u"&Délai"},
    {TextKey::Seconds, u"F262", KeyUse::MainWindow, u"secondes"},
    {TextKey::CountDown, u"F263", KeyUse::Message, u"Capture dans %1 s"},
    {TextKey::PortalNotOwnFile, u"F264", KeyUse::Message,
     u"Le portail de capture a rendu un fichier qui n'est pas un fichier ordinaire de l'utilisateur : il est "
     u"laissé tel quel."},
    {TextKey::KeyCombinationShared, u"F265", KeyUse::Message,
     u"La combinaison de touches parvient aussi aux autres programmes : un autre programme se l'est déjà "
     u"réservée."},
    {TextKey::DesktopShortcutBound, u"F266", KeyUse::OptionsDialog,
     u"Le bureau gère lui-même la combinaison de touches : changez-la dans ses réglages de raccourcis "
     u"clavier."},
    {TextKey::ScreenCaptureExtent, u"F267", KeyUse::OptionsDialog, u"Capture d'écran :"},
    {TextKey::WholeDesktop, u"F268", KeyUse::OptionsDialog, u"tout le bureau"},
    {TextKey::ScreenUnderPointer, u"F269", KeyUse::OptionsDialog, u"l'écran sous le pointeur"},
    {TextKey::SelectTool, u"F270", KeyUse::MainWindow, u"Sélection"},
    {TextKey::SelectToolTip, u"F271", KeyUse::MainWindow,
     u"Choisir une marque pour la déplacer, la redimensionner, la restyler ou la supprimer"},
    {TextKey::ArrowTool, u"F272", KeyUse::MainWindow, u"Flèche"},
    {TextKey::ArrowToolTip, u"F273", KeyUse::MainWindow,
     u"Tracer une flèche : sa pointe là où le bouton est relâché"},
    {TextKey::LineTool, u"F274", KeyUse::MainWindow, u"Ligne"},
    {TextKey::LineToolTip, u"F275", KeyUse::MainWindow, u"Tracer un trait droit"},
    {TextKey::RectangleTool, u"F276", KeyUse::MainWindow, u"Rectangle"},
    {TextKey::RectangleToolTip, u"F277", KeyUse::MainWindow, u"Encadrer une zone"},
    {TextKey::EllipseTool, u"F278", KeyUse::MainWindow, u"Ellipse"},
    {TextKey::EllipseToolTip, u"F279", KeyUse::MainWindow, u"Entourer une zone"},
    {TextKey::PenTool, u"F280", KeyUse::MainWindow, u"Crayon"},
    {TextKey::PenToolTip, u"F281", KeyUse::MainWindow, u"Dessiner à main levée"},
    {TextKey::HighlighterTool, u"F282", KeyUse::MainWindow, u"Surligneur"},
    {TextKey::HighlighterToolTip, u"F283", KeyUse::MainWindow, u"Surligner d'un trait translucide"},
    {TextKey::TextTool, u"F284", KeyUse::MainWindow, u"Texte"},
    {TextKey::TextToolTip, u"F285", KeyUse::MainWindow,
     u"Écrire un texte là où l'on clique ; Entrée le pose"},
    {TextKey::StepTool, u"F286", KeyUse::MainWindow, u"Numéro"},
    {TextKey::StepToolTip, u"F287", KeyUse::MainWindow, u"Poser les étapes numérotées 1 2 3… dans l'ordre"},
    {TextKey::MaskTool, u"F288", KeyUse::MainWindow, u"Masquer"},
    {TextKey::MaskToolTip, u"F289", KeyUse::MainWindow,
     u"Couvrir une zone d'une seule couleur : ce qu'elle cache ne quitte pas Glanzer"},
    {TextKey::PixelateTool, u"F290", KeyUse::MainWindow, u"Pixeliser"},
    {TextKey::PixelateToolTip, u"F291", KeyUse::MainWindow,
     u"Remplacer une zone par des blocs d'une seule couleur chacun"},
    {TextKey::CropTool, u"F292", KeyUse::MainWindow, u"Recadrer"},
    {TextKey::CropToolTip, u"F293", KeyUse::MainWindow, u"Ne garder que le rectangle tracé"},
    {TextKey::ChooseColour, u"F294", KeyUse::MainWindow, u"Couleur…"},
    {TextKey::LineWidth, u"F295", KeyUse::MainWindow, u"Épaisseur"},
    {TextKey::FontSize, u"F296", KeyUse::MainWindow, u"Taille du texte"},
    {TextKey::BlockSize, u"F297", KeyUse::MainWindow, u"Taille des blocs"},
    {TextKey::UndoMark, u"F298", KeyUse::MainWindow, u"Annuler"},
    {TextKey::RedoMark, u"F299", KeyUse::MainWindow, u"Rétablir"},
    {TextKey::DeleteMark, u"F300", KeyUse::MainWindow, u"Supprimer la marque choisie"},
    {TextKey::RemoveAnnotations, u"F301", KeyUse::MainWindow, u"Retirer les annotations"},
    {TextKey::OpenPicture, u"F302", KeyUse::MainWindow, u"&Ouvrir une image…"},
    {TextKey::PictureFiles, u"F303", KeyUse::SaveDialog, u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"},
    {TextKey::PictureUnreadable, u"F304", KeyUse::Message,
     u"Ce fichier ne peut pas être ouvert comme image (PNG, JPEG, BMP ou GIF d'une taille que Glanzer "
     u"accepte) ; la capture affichée est gardée :"},
    {TextKey::RedactionNote, u"F305", KeyUse::Message,
     u"La pixelisation peut laisser deviner la forme d'un grand texte : pour un secret, utilisez Masquer."},
    {TextKey::EmptyCrop, u"F306", KeyUse::Message, u"Le rectangle à garder est vide : rien n'est recadré."},
    {TextKey::OutputsChanged, u"F307", KeyUse::Message,
     u"Les écrans ont changé pendant la sélection : rien n'a été capturé."},
    {TextKey::PictureFitsNoOutputs, u"F308", KeyUse::Message,
     u"L'image rendue par le portail de capture ne correspond à aucune disposition des écrans : elle est "
     u"montrée entière sur l'écran principal."},
};

// Orders two keys by their UTF-16 code units at compile time: "F163" comes before "F164" because
// the two keys first differ at index 3, where '3' < '4'.
constexpr bool keyBefore(QStringView a, QStringView b) {
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode();
    // When one key is a prefix of the other, the shorter one comes first, so "F10" sorts before
    // "F100".
    return a.size() < b.size();
}

// Each name has its entry at its own place, so a name finds its text in one step; the
// language file's keys increase, so none is bound twice.
constexpr bool inOrder() {
    // As a worked case, for i = 1 the Save entry must carry the name whose value is 1, and "F100"
    // must sort before "F101".
    for (std::size_t i = 0; i < std::size(table); ++i) {
        // A name at the wrong index would make keyText return another name's entry, with its key
        // and its text.
        if (table[i].name != static_cast<TextKey>(i))
            return false;
        // The comparison is strict, so two equal keys fail and no language-file key is ever bound
        // to two names.
        if (i > 0 && !keyBefore(table[i - 1].key, table[i].key))
            return false;
    }
    return true;
}
// Evaluated by the compiler, so a table edited out of order does not build at all, instead of
// handing out the wrong texts at run time.
static_assert(inOrder(), "the key table lists every text once, in the order of TextKey");

} // namespace

std::span<const KeyText> keyTable() {
    // The span views the array directly, which has static storage, so the span stays valid for the
    // whole life of the program.
    return table;
}

const KeyText& keyText(TextKey name) {
    // Takes one step, with no search, and is valid only because the static_assert holds each name
    // at its own index; name must be one of the enum's listed names.
    return table[static_cast<std::size_t>(name)];
}

QString storedKey(TextKey name) {
    // The key as an owning QString, for example "F100" for FileMenu.
    return keyText(name).key.toString();
}

QString frenchText(TextKey name) {
    // The French text exactly as the table holds it, ampersand included: "&Fichier" for FileMenu.
    return keyText(name).french.toString();
}

std::optional<TextKey> textKeyOf(QStringView key) {
    // A linear scan, exact and case-sensitive: the table is sorted by key, but this search does
    // not use that order.
    const auto found =
        std::find_if(std::begin(table), std::end(table), [key](const KeyText& k) { return k.key == key; });
    // An unknown key, such as a lowercase "f100" or an unused number like "F179", gives nothing.
    return found == std::end(table) ? std::nullopt : std::optional(found->name);
}

QString builtInText(QStringView key) {
    const std::optional<TextKey> name = textKeyOf(key);
    // Every text in the table is non-empty, so an empty result here means the key is not in the
    // table.
    return name ? frenchText(*name) : QString();
}

} // namespace Lang

} // namespace glanzer
