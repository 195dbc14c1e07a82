#include "app/form1.h"

#include "about/about_box.h"

// One About box at a time: a second "A propos" brings the open one to the front.
void Form1::showAbout() {
    if (frmAbout) {
        frmAbout->show();
        frmAbout->raise();
        frmAbout->activateWindow();
        return;
    }
    auto* about = new AboutBox(replogiciel, *m_desktop, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    frmAbout = about;
    about->show();
}
