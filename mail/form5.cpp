/*
 * A send dialog of fixed size, laid out in twips, with fields for the capture name, recipient,
 * subject and body; its texts come from the language list held in the host, and it sends through
 * envoiMail. Command1_Click copies the three mail fields into m_host and then calls envoiMail with
 * the capture name. During that call, m_sending and the disabled buttons block a second send and
 * any close. Success closes the window; on failure the error is shown and the fields keep their
 * text.
 */
#include "mail/form5.h"

#include "lang/apply_texts.h"
#include "mail/send_workflow.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Title of the dialog and of every message box it opens.
const QString title = QStringLiteral("Glanzer");

// Converts each of the four twips values separately through Twips::toPixels, giving a QRect of
// position and size.
QRect twipsRect(int left, int top, int width, int height) {
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <typename Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Client area in twips. The constructor fixes the window to its pixel size, and that height also
// holds the buttons below the frame (4620 + 375 = 4995 of 5175).
constexpr int clientWidthTwips = 5655;
constexpr int clientHeightTwips = 5175;

} // namespace

Form5::Form5(MailHost host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_host(std::move(host)) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);

    Frame1 = named(new QFrame(this), "Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(twipsRect(120, 60, 5415, 4395));

    Label1 = named(new QLabel(QStringLiteral("Nom de la capture :"), Frame1), "Label1");
    Label1->setGeometry(twipsRect(120, 180, 1935, 255));
    Text1 = named(new QLineEdit(Frame1), "Text1");
    Text1->setGeometry(twipsRect(2100, 120, 3135, 315));
    Label2 = named(new QLabel(QStringLiteral("Destinataire (A) :"), Frame1), "Label2");
    Label2->setGeometry(twipsRect(120, 600, 1935, 255));
    txtDestinataire = named(new QLineEdit(Frame1), "txtDestinataire");
    txtDestinataire->setGeometry(twipsRect(2100, 540, 3135, 315));
    Label3 = named(new QLabel(QStringLiteral("Objet :"), Frame1), "Label3");
    Label3->setGeometry(twipsRect(120, 1020, 1935, 255));
    txtObjet = named(new QLineEdit(Frame1), "txtObjet");
    txtObjet->setGeometry(twipsRect(2100, 960, 3135, 315));
    txtBody = named(new QPlainTextEdit(Frame1), "txtBody");
    txtBody->setGeometry(twipsRect(120, 1440, 5175, 2835));
    txtBody->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Command1 = named(new QPushButton(QStringLiteral("Envoyer"), this), "Command1");
    Command1->setGeometry(twipsRect(120, 4620, 1455, 375));
    Command2 = named(new QPushButton(QStringLiteral("Annuler"), this), "Command2");
    Command2->setGeometry(twipsRect(4080, 4620, 1455, 375));
    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2_Click);

    // The size is fixed first, so rect() below already has its final size when the window is
    // centred on the primary screen; without a screen the window stays where Qt places it.
    setFixedSize(Twips::toPixels(clientWidthTwips), Twips::toPixels(clientHeightTwips));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    langage();
}

void Form5::langage() {
    // Turns a widget into a function that sets its text; each key below is paired with the widget
    // it labels.
    const auto setter = [](auto* widget) {
        return [widget](const QString& text) {
            widget->setText(text);
            return true;
        };
    };
    Lang::applyTexts(m_host.List2, {
                                       {QStringLiteral("F121"), setter(Command2)},
                                       {QStringLiteral("F133"), setter(Label1)},
                                       {QStringLiteral("F134"), setter(Label2)},
                                       {QStringLiteral("F135"), setter(Label3)},
                                       {QStringLiteral("F136"), setter(Command1)},
                                   });
}

void Form5::Command1_Click() {
    if (m_sending)
        return;
    // The warning comes only when all three mail fields are empty; if any one is filled, the send
    // goes on, even with no recipient.
    if (txtObjet->text().isEmpty() && txtBody->toPlainText().isEmpty() && txtDestinataire->text().isEmpty()) {
        QMessageBox box(
            QMessageBox::Warning, title,
            Lang::LookUpText(m_host.List2, QStringLiteral("F137"), QStringLiteral("Entrer les options !")),
            QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("optionsWarning"));
        box.exec();
        return;
    }
    // The host copy given to envoiMail carries the fields as they are at this press.
    m_host.txtObjet = txtObjet->text();
    m_host.txtBody = txtBody->toPlainText();
    m_host.txtDestinataire = txtDestinataire->text();

    // The waits of the SMTP client let events run: a second press must not start a second send.
    m_sending = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    // Returns an empty string on success, else the text to show; the capture name is passed on its
    // own.
    const QString error = envoiMail(m_host, Text1->text());
    m_sending = false;
    Command1->setEnabled(true);
    Command2->setEnabled(true);

    if (error.isEmpty())
        close();
    else
        showMessage(error);
}

void Form5::Command2_Click() {
    close();
}

// This also covers the title-bar close button, since Command2 is disabled during the send.
void Form5::closeEvent(QCloseEvent* event) {
    // The send in progress runs on this window's stack; it ends at the latest at its timeout.
    if (m_sending)
        event->ignore();
    else
        event->accept();
}

// Modal: exec() returns only once the user has closed the box.
void Form5::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sendError"));
    box.exec();
}
