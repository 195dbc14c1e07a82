/*
 * Builds the options dialog with its geometry given in twips, fills the key-combination lists and
 * mail fields from the stored settings, and on Ok writes them back and passes the combination to
 * the main window. The constructor lays out the widgets with built-in texts and then calls
 * Form_Load. Each activation of the window applies the main window's current language again
 * through langage, which reads the main window's List2. A language file error is shown once and
 * closes the dialog.
 */
#include "app/form3.h"

#include "app/form1.h"
#include "app/settings.h"
#include "capture/key_combination.h"
#include "lang/apply_texts.h"
#include "lang/key_table.h"
#include "platform/screen_centre.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The design's outer size; the window manager's frame comes on top of it here.
constexpr int widthTwips = 4695;
constexpr int heightTwips = 4470;

// Names and positions a widget in one step and returns it with its own type, so the constructor
// can assign the result straight to a typed member.
template <typename W> W* place(W* widget, const char* name, const QRect& where) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(where);
    return widget;
}

QLabel* label(const QString& text, QWidget* parent, const char* name, const QRect& where) {
    return place(new QLabel(text, parent), name, where);
}

void fillList(QComboBox* list, const QStringList& items, const QString& stored) {
    list->clear();
    list->addItems(items);
    // A stored value with no position in the list leaves the list with no current item (index -1).
    list->setCurrentIndex(KeyCombination::listPosition(stored, list->count()).value_or(-1));
}

} // namespace

Form3::Form3(Form1& main)
    : QDialog(&main)
    , m_main(main) {
    setObjectName(QStringLiteral("Form3"));
    // Closing deletes the dialog, so the values read in Form_Load do not outlive a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf16(Settings::productName));
    // A fixed tool window with a close box only, kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips::toPixels(widthTwips), Twips::toPixels(heightTwips));

    // These captions are the built-in texts; langage replaces them with the selected language's
    // texts on the first activation.
    Frame1 =
        place(new QGroupBox(Lang::builtInText(u"F119"), this), "Frame1", Twips::rect(120, 120, 4455, 1335));
    Label1 = label(Lang::builtInText(u"F120"), Frame1, "Label1", Twips::rect(120, 360, 4215, 255));
    Combo1 = place(new QComboBox(Frame1), "Combo1", Twips::rect(600, 720, 855, 315));
    Label2 = label(QStringLiteral("+"), Frame1, "Label2", Twips::rect(1440, 750, 375, 255));
    Combo2 = place(new QComboBox(Frame1), "Combo2", Twips::rect(1800, 720, 855, 315));
    Label3 = label(QStringLiteral("+"), Frame1, "Label3", Twips::rect(2640, 750, 375, 255));
    Combo3 = place(new QComboBox(Frame1), "Combo3", Twips::rect(3000, 720, 855, 315));
    Label2->setAlignment(Qt::AlignCenter);
    Label3->setAlignment(Qt::AlignCenter);

    Frame2 =
        place(new QGroupBox(Lang::builtInText(u"F129"), this), "Frame2", Twips::rect(120, 1560, 4455, 2055));
    Label4 = label(Lang::builtInText(u"F130"), Frame2, "Label4", Twips::rect(120, 360, 4095, 255));
    txtSMTP = place(new QLineEdit(Frame2), "txtSMTP", Twips::rect(120, 600, 4215, 315));
    Label5 = label(Lang::builtInText(u"F131"), Frame2, "Label5", Twips::rect(120, 1200, 4215, 255));
    txtMail = place(new QLineEdit(Frame2), "txtMail", Twips::rect(120, 1440, 4215, 315));

    Command1 =
        place(new QPushButton(QStringLiteral("Ok"), this), "Command1", Twips::rect(1080, 3840, 975, 495));
    Command2 = place(new QPushButton(Lang::builtInText(u"F121"), this), "Command2",
                     Twips::rect(2640, 3840, 975, 495));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);

    centreOnScreen(*this);
    Form_Load();
}

void Form3::Form_Load() {
    sReg.setKeyPath(Settings::keyPath(m_main.replogiciel));
    txtSMTP->setText(sReg.read(Settings::mailSmtp));
    txtMail->setText(sReg.read(Settings::mailEnvoiDe));
    fillList(Combo1, KeyCombination::modifier1Items(), sReg.read(Settings::cle1));
    fillList(Combo2, KeyCombination::modifier2Items(), sReg.read(Settings::cle2));
    fillList(Combo3, KeyCombination::letterItems(), sReg.read(Settings::cle3));
}

bool Form3::event(QEvent* event) {
    // The flag stops a loop: closing the error box activates this dialog again, which would run
    // langage and show the error once more.
    if (event->type() == QEvent::WindowActivate && !m_languageFailed)
        langage();
    return QDialog::event(event);
}

void Form3::langage() {
    const auto caption = [](auto* widget) {
        return [widget](const QString& text) {
            widget->setText(text);
            return true;
        };
    };
    const auto frame = [](QGroupBox* box) {
        return [box](const QString& text) {
            box->setTitle(text);
            return true;
        };
    };
    // A button without a caption could not be told from the other one.
    const auto button = [](QPushButton* command) {
        return [command](const QString& text) {
            if (text.trimmed().isEmpty())
                return false;
            command->setText(text);
            return true;
        };
    };
    const std::vector<Lang::TextTarget> targets = {
        {QStringLiteral("F119"), frame(Frame1)},    {QStringLiteral("F120"), caption(Label1)},
        {QStringLiteral("F121"), button(Command2)}, {QStringLiteral("F129"), frame(Frame2)},
        {QStringLiteral("F130"), caption(Label4)},  {QStringLiteral("F131"), caption(Label5)},
    };
    if (Lang::applyTexts(m_main.List2, targets))
        return;

    m_languageFailed = true;
    QMessageBox box(QMessageBox::NoIcon, m_main.windowTitle(),
                    QStringLiteral("Erreur dans le fichier de langages"), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("languageFileError"));
    box.exec();
    // Queued, so the close happens after the current event has been handled, not while the dialog
    // is still inside its activation.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void Form3::Command1_Click() {
    sReg.setKeyPath(Settings::keyPath(m_main.replogiciel));
    // The lists' positions are stored, not their texts; a list with no current item stores -1.
    sReg.write(Settings::cle1, QString::number(Combo1->currentIndex()));
    sReg.write(Settings::cle2, QString::number(Combo2->currentIndex()));
    sReg.write(Settings::cle3, QString::number(Combo3->currentIndex()));
    sReg.write(Settings::mailSmtp, txtSMTP->text());
    sReg.write(Settings::mailEnvoiDe, txtMail->text());
    // Positions are copied as they are, so the main window's lists must hold their items in the
    // same order as these.
    m_main.Combo1->setCurrentIndex(Combo1->currentIndex());
    m_main.Combo2->setCurrentIndex(Combo2->currentIndex());
    m_main.Combo3->setCurrentIndex(Combo3->currentIndex());
    // Run again so that the capture menu entry, whose text ends with the three key names, shows
    // the new combination.
    m_main.langage();
    close();
}

void Form3::Command2_Click() {
    close();
}
