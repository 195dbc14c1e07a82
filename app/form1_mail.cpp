#include "app/form1.h"

#include "lang/language_texts.h"
#include "mail/mail_dialog.h"
#include "viewer/picture_box.h"

// Sending the capture by mail.

void Form1::showMailDialog() {
    if (presencecapture != u"1")
        return;
    // One dialog at a time.
    if (Form5) {
        Form5->raise();
        Form5->activateWindow();
        return;
    }
    // The texts of the language selected here, kept as long as the dialog.
    auto* texts = new LanguageTexts(languageFile);
    texts->load();
    texts->select(List1Index);
    MailSettings settings;
    settings.smtpServer = smtpServer;
    settings.senderAddress = senderAddress;
    auto* dialog = new MailDialog(
        settings, [this] { return Picture1->picture(); }, *texts, this);
    texts->setParent(dialog);
    Form5 = dialog;
    dialog->show();
}
