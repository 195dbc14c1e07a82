#include "lang/key_table.h"

#include <algorithm>
#include <array>

namespace Lang {

namespace {

constexpr std::array<KeyText, 49> table = {{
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
}};

} // namespace

std::span<const KeyText> keyTable() {
    return table;
}

QString builtInText(QStringView key) {
    const auto found =
        std::find_if(table.begin(), table.end(), [key](const KeyText& k) { return k.key == key; });
    return found == table.end() ? QString() : found->french.toString();
}

} // namespace Lang
