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
