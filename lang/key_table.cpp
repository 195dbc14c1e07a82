#include "lang/key_table.h"

#include <algorithm>
#include <iterator>

namespace Lang {

namespace {

constexpr KeyText table[] = {
    {u"F100", KeyUse::MainWindow, u"Fichier"},
    {u"F101", KeyUse::MainWindow, u"Enregistrer"},
    {u"F102", KeyUse::MainWindow, u"Imprimer"},
    {u"F103", KeyUse::MainWindow, u"Quitter"},
    {u"F104", KeyUse::MainWindow, u"Aide"},
    {u"F105", KeyUse::MainWindow, u"A propos"},
    {u"F106", KeyUse::MainWindow, u"Captures"},
    {u"F107", KeyUse::MainWindow, u"Visualisation de la Capture"},
    {u"F108", KeyUse::MainWindow, u"Type de captures"},
    {u"F109", KeyUse::MainWindow, u"Capture d'écran (Tout ce qui est visible à l'écran)"},
    {u"F110", KeyUse::MainWindow, u"Capture de la fenêtre active (Fenêtre en cours d'utilisation)"},
    {u"F111", KeyUse::MainWindow, u"Capture d'une région de la fenêtre"},
    {u"F112", KeyUse::MainWindow, u"Commencer la capture"},
    {u"F113", KeyUse::MainWindow, u"Effacer la Capture"},
    {u"F114", KeyUse::MainWindow, u"Enregistrer la capture"},
    {u"F115", KeyUse::MainWindow, u"Imprimer la capture"},
    {u"F116", KeyUse::MainWindow, u"Langue"},
    {u"F117", KeyUse::Message, u"Voulez-vous quitter ?"},
    {u"F118", KeyUse::Message, u"Confirmation"},
    {u"F119", KeyUse::OptionsDialog, u"Options"},
    {u"F120", KeyUse::OptionsDialog, u"Commandes clavier pour Capture   :"},
    {u"F121", KeyUse::Dialogs, u"Annuler"},
    {u"F122", KeyUse::MainWindow, u"Capture par acquisition"},
    {u"F123", KeyUse::Message, u"Impossible d'ouvrir la source de donnée"},
    {u"F124", KeyUse::Message, u"Impossible d'initier le transfert"},
    {u"F125", KeyUse::Message, u"Acquisition annulée"},
    {u"F126", KeyUse::Message, u"L'utilisateur a annulé !"},
    {u"F127", KeyUse::Message, u"Une erreur twain est survenue !"},
    {u"F128", KeyUse::Message, u"Erreur inatendue !"},
    {u"F129", KeyUse::OptionsDialog, u"Paramètres Mail"},
    {u"F130", KeyUse::OptionsDialog, u"Serveur SMTP"},
    {u"F131", KeyUse::OptionsDialog, u"Adresse Mail de l'expéditeur (De)"},
    {u"F132", KeyUse::MainWindow, u"Envoyer la capture par mail"},
    {u"F133", KeyUse::MailDialog, u"Nom de la capture :"},
    {u"F134", KeyUse::MailDialog, u"Destinataire (A) :"},
    {u"F135", KeyUse::MailDialog, u"Objet :"},
    {u"F136", KeyUse::MailDialog, u"Envoyer"},
    {u"F137", KeyUse::Message, u"Entrer les options !"},
    {u"F138", KeyUse::Message, u"La capture n'a pas pu être enregistrée dans le fichier"},
    {u"F139", KeyUse::ScannerDialogs, u"Sélectionner la source"},
    {u"F140", KeyUse::ScannerDialogs, u"Fabricant"},
    {u"F141", KeyUse::ScannerDialogs, u"Modèle"},
    {u"F142", KeyUse::ScannerDialogs, u"Nom"},
    {u"F143", KeyUse::ScannerDialogs, u"Sélectionner"},
    {u"F144", KeyUse::ScannerDialogs, u"Annuler"},
    {u"F145", KeyUse::ScannerDialogs, u"Numériser"},
    {u"F146", KeyUse::ScannerDialogs, u"Source"},
    {u"F147", KeyUse::ScannerDialogs, u"Mode"},
    {u"F148", KeyUse::ScannerDialogs, u"Résolution (ppp)"},
    {u"F149", KeyUse::ScannerDialogs, u"Acquisition"},
    {u"F150", KeyUse::ScannerDialogs, u"Numérisation de la page %1…"},
    {u"F151", KeyUse::Message, u"Impossible d'enregistrer. disque plein ?"},
    {u"F152", KeyUse::HelpPage, u"aide glanzer.html"},
    {u"F153", KeyUse::Message, u"Impossible d'ouvrir le guide d'utilisation"},
    {u"F154", KeyUse::AboutBox, u"Capture d'écran, impression et envoi par mail"},
    {u"F155", KeyUse::AboutBox, u"Site Web : "},
    {u"F156", KeyUse::AboutBox, u"E-Mail :  "},
    {u"F157", KeyUse::AboutBox, u"&Infos système..."},
    {u"F158", KeyUse::Message, u"Les informations système ne sont pas disponibles actuellement"},
    {u"F159", KeyUse::SaveDialog, u"Fichiers Bitmap (*.bmp)"},
    {u"F160", KeyUse::SaveDialog, u"Fichiers Compuserve (*.gif)"},
    {u"F161", KeyUse::SaveDialog, u"Fichiers Jpg Images(*.jpg)"},
    {u"F162", KeyUse::SaveDialog, u"Fichiers PNG (*.png)"},
    {u"F163", KeyUse::SaveDialog, u"Sans_Nom"},
    // The mail connection and the send.
    {u"F180", KeyUse::OptionsDialog, u"Port :"},
    {u"F181", KeyUse::OptionsDialog, u"Sécurité :"},
    {u"F182", KeyUse::OptionsDialog, u"Aucune"},
    {u"F183", KeyUse::OptionsDialog, u"Identifiant :"},
    {u"F184", KeyUse::OptionsDialog, u"Mot de passe :"},
    {u"F185", KeyUse::OptionsDialog, u"Sans sécurité, le mot de passe circule en clair sur le réseau."},
    {u"F186", KeyUse::Message, u"Le port doit être un nombre de 1 à 65535."},
    {u"F187", KeyUse::Message, u"L'identifiant ne peut contenir de caractère de contrôle."},
    {u"F188", KeyUse::Message, u"Le mot de passe n'a pas pu être enregistré dans le trousseau :"},
    {u"F189", KeyUse::Message, u"Le mot de passe n'a pas pu être lu dans le trousseau :"},
    {u"F190", KeyUse::Message, u"Mot de passe de %1 sur %2 (pour cet envoi seulement) :"},
    {u"F191", KeyUse::MailDialog, u"Connexion…"},
    {u"F192", KeyUse::MailDialog, u"Envoi… %1 % (%2 octets sur %3)"},
    {u"F193", KeyUse::MailDialog, u"Terminé"},
    {u"F194", KeyUse::MailDialog, u"Attente du trousseau de mots de passe…"},
    {u"F195", KeyUse::Message, u"Enregistrer le message…"},
    {u"F196", KeyUse::Message, u"Le message n'a pas pu être enregistré dans le fichier"},
    {u"F197", KeyUse::Message, u"%1- Le serveur SMTP %2 a refusé EHLO."},
    {u"F198", KeyUse::Message, u"Le serveur SMTP %1 ne propose pas STARTTLS : rien n'a été envoyé."},
    {u"F199", KeyUse::Message, u"%1- Le serveur SMTP %2 a refusé STARTTLS : rien n'a été envoyé."},
    {u"F200", KeyUse::Message, u"Le serveur SMTP %1 a refusé l'identifiant %2 ou son mot de passe."},
    {u"F201", KeyUse::Message, u"%1- Le serveur SMTP %2 a refusé la connexion de %3."},
    {u"F202", KeyUse::Message,
     u"Le serveur SMTP %1 ne propose aucune méthode de connexion que Glanzer connaisse (PLAIN, LOGIN) : le "
     u"mot de passe n'a pas été envoyé."},
    {u"F203", KeyUse::Message, u"Le certificat du serveur SMTP %1 n'est pas reconnu :"},
    {u"F204", KeyUse::Message, u"Faire confiance à ce certificat"},
    {u"F205", KeyUse::Message, u"La connexion sécurisée avec le serveur SMTP %1 a échoué :"},
    {u"F206", KeyUse::Message, u"Un mail est en cours d'envoi. Voulez-vous arrêter l'envoi et quitter ?"},
    {u"F207", KeyUse::Message, u"La pièce jointe n'a pas pu être enregistrée dans le fichier"},
    {u"F208", KeyUse::Message,
     u"L'adresse de l'expéditeur contient un retour à la ligne ou un caractère de contrôle : le mail n'a pas "
     u"été envoyé."},
    {u"F209", KeyUse::Message,
     u"Une adresse de destinataire contient un caractère de contrôle : le mail n'a pas été envoyé."},
    {u"F210", KeyUse::Message, u"Entrez le nom de la capture : il sera le nom de la pièce jointe."},
    {u"F211", KeyUse::Message,
     u"Le nom de la capture ne peut contenir ni \\, ni /, ni :, ni guillemet, ni caractère de contrôle."},
    {u"F212", KeyUse::Message, u"Un mail ne peut avoir plus de %1 destinataires."},
    {u"F213", KeyUse::Message, u"Impossible d'accéder au serveur SMTP."},
    {u"F214", KeyUse::Message, u"La connexion avec le serveur SMTP a été interrompue."},
    {u"F215", KeyUse::Message, u"L'envoi a été annulé."},
    {u"F216", KeyUse::Message, u"Sujet :"},
    {u"F217", KeyUse::Message, u"Émetteur :"},
    {u"F218", KeyUse::Message, u"Empreinte SHA-256 :"},
    {u"F219", KeyUse::Message, u"Vérifiez votre connexion réseau ou internet."},
    // The desktop's screenshot portal and shortcut.
    {u"F230", KeyUse::Message, u"La capture a été annulée par le bureau."},
    {u"F231", KeyUse::Message, u"Le bureau a refusé la capture."},
    {u"F232", KeyUse::Message, u"Le portail de capture du bureau n'a pas répondu à temps."},
    {u"F233", KeyUse::Message, u"Ce bureau n'offre pas de portail de capture d'écran (xdg-desktop-portal)."},
    {u"F234", KeyUse::Message,
     u"Pas de bus de session D-Bus : le portail de capture du bureau est injoignable."},
    {u"F235", KeyUse::Message, u"Le portail de capture a rendu une adresse qui n'est pas un fichier local."},
    {u"F236", KeyUse::Message, u"Le portail de capture a rendu un fichier qui n'est pas une image."},
    {u"F237", KeyUse::Message, u"L'image rendue par le portail de capture n'a pas la taille de l'écran."},
    {u"F238", KeyUse::Message, u"Le bureau ne désigne pas la fenêtre active : tout l'écran a été capturé."},
    {u"F239", KeyUse::OptionsDialog,
     u"Ce bureau ne laisse pas un programme lire les touches : réglez la combinaison dans les raccourcis "
     u"clavier du bureau, avec la commande :"},
    {u"F240", KeyUse::OptionsDialog, u"Copier"},
};

} // namespace

std::span<const KeyText> keyTable() {
    return table;
}

QString builtInText(QStringView key) {
    const auto found =
        std::find_if(std::begin(table), std::end(table), [key](const KeyText& k) { return k.key == key; });
    return found == std::end(table) ? QString() : found->french.toString();
}

} // namespace Lang
