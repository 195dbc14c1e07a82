/*
 * Builds and wires the main window. The constructor picks the X11 backends, falling back to null
 * ones off an X display. It then builds the menus, the client area, the toolbar and the hidden
 * state, sizes the window from twip measures and centres it. Form_Load must run after
 * construction: it prepares the settings key, sets up the hidden lists and chooses the language.
 * Toolbar buttons route through TB1_ButtonClick by string key, and the tab bar swaps two frames
 * that occupy the same place. Closing asks for confirmation first.
 */
#include "app/form1.h"

#include "app/settings.h"
#include "platform/backend_factories.h"
#include "platform/desktop.h"
#include "platform/key_watch.h"
#include "platform/scanner.h"
#include "platform/screen_grabber.h"
#include "platform/twips.h"
#include "viewer/picture_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Converts a twip rectangle by passing each of its four values through Twips::toPixels separately,
// so the layout below can keep its numbers in twips.
QRect twipsRect(int left, int top, int width, int height) {
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

// A theme icon when the desktop has one, else the one we ship.
QIcon icon(const char* themeName, const char* bundled) {
    // The fallback is the Qt resource ":/icons/" plus the bundled file name, used when the theme
    // has no icon called themeName.
    return QIcon::fromTheme(QLatin1String(themeName),
                            QIcon(QStringLiteral(":/icons/") + QLatin1String(bundled)));
}

// The client area holds the tab strip (which ends 5775 twips down) above the status bar.
constexpr int clientWidthTwips = 6615;
// This matches the tab strip's top plus its height in buildClientArea: 720 + 5055 = 5775 twips.
constexpr int clientHeightTwips = 5775;
// The status bar's height, added below the client area in the window's fixed size and given to
// StatusBar1 itself.
constexpr int statusBarTwips = 375;

} // namespace

Form1::Form1(QWidget* parent)
    : QMainWindow(parent)
    , m_desktop(makeSystemDesktop())
    , m_screenGrabber(makeX11ScreenGrabber())
    , m_keyWatch(makeX11KeyWatch()) {
    // Off an X display (offscreen) the screen and the keys cannot be read.
    if (!m_screenGrabber)
        m_screenGrabber = makeNullScreenGrabber();
    // After these two checks both backends are non-null for the window's whole life.
    if (!m_keyWatch)
        m_keyWatch = makeNullKeyWatch();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf16(Settings::productName));
    setWindowIcon(QIcon(QStringLiteral(":/icons/glanzer.png")));
    // The controls were sized for 8-point text; a larger font would cut the option captions.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    // A fixed dialog border with a close box, and no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    buildMenus();
    // The client area must exist before the toolbar, because buildToolbar parents TB1 to
    // centralWidget(), which is set here.
    buildClientArea();
    buildToolbar();
    buildHiddenState();
    setUpCapture();

    // The fixed height is the menu bar's hint plus the client area plus the status bar; the width
    // is the client width alone.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(Twips::toPixels(clientWidthTwips),
                 menuHeight + Twips::toPixels(clientHeightTwips) + Twips::toPixels(statusBarTwips));
    // Centres the window on the primary screen's available area. Without a primary screen, the
    // window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    // A menu bar drawn inside the window is what makes its height, measured in the constructor,
    // part of the window's fixed size.
    bar->setNativeMenuBar(false);

    fich = bar->addMenu(QStringLiteral("Fichier"));
    fich->setObjectName(QStringLiteral("fich"));
    comm = fich->addAction(QStringLiteral("Commencer la capture"), this, &Form1::capture);
    comm->setObjectName(QStringLiteral("comm"));
    fich->addSeparator()->setObjectName(QStringLiteral("sep3"));
    enreg = fich->addAction(QStringLiteral("Enregistrer"), this, &Form1::save);
    enreg->setObjectName(QStringLiteral("enreg"));
    prints = fich->addAction(QStringLiteral("Imprimer"), this, &Form1::printe);
    prints->setObjectName(QStringLiteral("prints"));
    fich->addSeparator()->setObjectName(QStringLiteral("sep2"));
    quit = fich->addAction(QStringLiteral("Quitter"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit"));

    // The menu title itself is the command.
    options = bar->addAction(QStringLiteral("Options"), this, &Form1::showOptions);
    options->setObjectName(QStringLiteral("options"));

    langue = bar->addMenu(QStringLiteral("Langue"));
    langue->setObjectName(QStringLiteral("langue"));
    // The menu starts with one checkable placeholder at index 0, kept in `langues` so the language
    // code can reach it by position.
    QAction* first = langue->addAction(QStringLiteral("essai"));
    first->setObjectName(QStringLiteral("langues_0"));
    first->setCheckable(true);
    connect(first, &QAction::triggered, this, [this] { langues_Click(0); });
    langues << first;

    aid = bar->addMenu(QStringLiteral("?"));
    aid->setObjectName(QStringLiteral("aid"));
    aide = aid->addAction(QStringLiteral("Aide"), this, &Form1::showHelp);
    aide->setObjectName(QStringLiteral("aide"));
    aid->addSeparator()->setObjectName(QStringLiteral("sep1"));
    ap = aid->addAction(QStringLiteral("A propos"), this, &Form1::showAbout);
    ap->setObjectName(QStringLiteral("ap"));
}

void Form1::buildToolbar() {
    TB1 = new QToolBar(centralWidget());
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->setMovable(false);
    TB1->setFloatable(false);
    TB1->setIconSize(QSize(24, 24));
    TB1->setGeometry(0, 0, Twips::toPixels(clientWidthTwips), Twips::toPixels(600));

    struct Button {
        const char* key;
        const char* tooltip;
        const char* theme;
        const char* bundled;
    };
    // Numbered from 1 as the toolbar counts them; a null key is a separator.
    static const Button buttons[10] = {
        {nullptr, nullptr, nullptr, nullptr},
        {"capture", "Commencer la capture", "camera-photo", "capture.png"},
        {"erase", "Effacer la Capture", "edit-clear", "erase.png"},
        {nullptr, nullptr, nullptr, nullptr},
        {"enregistre", "Enregistrer la capture", "document-save", "save.png"},
        {"imp", "Imprimer la capture", "document-print", "print.png"},
        {"mail", "Envoyer la capture par mail", "mail-send", "mail.png"},
        {nullptr, nullptr, nullptr, nullptr},
        {"help", "Aide", "help-contents", "help.png"},
        {"quit", "Quitter", "application-exit", "quit.png"},
    };
    // Every entry, separators included, is stored at m_buttons[i], which is what button(n) reads
    // as index n-1: button(3) is buttons[2], the "erase" action that TS1_Click toggles.
    for (size_t i = 0; i < std::size(buttons); ++i) {
        const Button& b = buttons[i];
        QAction* action = nullptr;
        if (b.key == nullptr) {
            action = TB1->addSeparator();
        } else {
            const QString key = QLatin1String(b.key);
            action = TB1->addAction(icon(b.theme, b.bundled), QString());
            action->setToolTip(QString::fromUtf8(b.tooltip));
            action->setData(key);
            // The key is captured by value, so each action reports its own key to TB1_ButtonClick.
            connect(action, &QAction::triggered, this, [this, key] { TB1_ButtonClick(key); });
        }
        action->setObjectName(QStringLiteral("TB1_%1").arg(i + 1));
        m_buttons[i] = action;
    }
}

void Form1::buildClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    TS1 = new QTabBar(client);
    TS1->setObjectName(QStringLiteral("TS1"));
    TS1->addTab(icon("view-list-icons", "captures.png"), QStringLiteral("Captures"));
    TS1->addTab(icon("image-x-generic", "viewer.png"), QStringLiteral("Visualisation de la Capture"));
    TS1->setDrawBase(false);
    TS1->setExpanding(false);
    // The tab bar takes only its hinted height at the top of this strip; the body frame below it
    // fills the rest.
    const QRect strip = twipsRect(120, 720, 6495, 5055);
    TS1->setGeometry(strip.left(), strip.top(), strip.width(), TS1->sizeHint().height());
    auto* body = new QFrame(client);
    body->setObjectName(QStringLiteral("TS1_body"));
    body->setFrameShape(QFrame::StyledPanel);
    // Starting the body one pixel above the tab bar's bottom makes the tabs overlap its top
    // border.
    body->setGeometry(strip.adjusted(0, TS1->sizeHint().height() - 1, 0, 0));
    // tabBarClicked fires before the bar changes its current tab. Setting the index here lets
    // TS1_Click read the clicked tab. A click off every tab gives -1, which keeps the current tab
    // while TS1_Click still runs.
    connect(TS1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            TS1->setCurrentIndex(index);
        TS1_Click();
    });

    Frame1 = new QGroupBox(QStringLiteral("Type de captures"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Frame1 and Frame3 share this rectangle; TS1_Click shows only one of them at a time.
    Frame1->setGeometry(twipsRect(240, 1200, 6255, 4455));

    struct Option {
        QRadioButton** member;
        const char* name;
        const char* caption;
        QRect place;
        int iconTop;
        const char* theme;
        const char* bundled;
    };
    // Each row holds the address of the member that should receive its radio button. Its icon top
    // sits a little above the caption, for example 555 against 600 twips.
    const Option kinds[4] = {
        {&Option1, "Option1", "Capture d'écran (Tout ce qui est visible à l'écran)",
         twipsRect(960, 600, 4935, 375), 555, "video-display", "screen.png"},
        {&Option2, "Option2", "Capture de la fenêtre active (Fenêtre en cours d'utilisation)",
         twipsRect(960, 1440, 5175, 375), 1380, "window-new", "window.png"},
        {&Option3, "Option3", "Capture d'une région de la fenêtre", twipsRect(960, 2280, 3495, 375), 2205,
         "edit-select", "region.png"},
        {&Option4, "Option4", "Capture par acquisition", twipsRect(960, 3120, 4935, 255), 3000, "scanner",
         "scanner.png"},
    };
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const Option& o = kinds[i];
        auto* radio = new QRadioButton(QString::fromUtf8(o.caption), Frame1);
        radio->setObjectName(QLatin1String(o.name));
        radio->setGeometry(o.place);
        *o.member = radio;
        auto* label = new QLabel(Frame1);
        // The icon labels are named Picture3 to Picture6 (i + 3) and are also kept in optionIcons.
        label->setObjectName(QStringLiteral("Picture%1").arg(i + 3));
        const QRect iconRect = twipsRect(240, o.iconTop, 480, 480);
        label->setGeometry(iconRect);
        label->setPixmap(icon(o.theme, o.bundled).pixmap(iconRect.size()));
        optionIcons[i] = label;
    }
    // Screen capture is the default choice. Only the scanner option reacts to a click, by letting
    // the user choose a source.
    Option1->setChecked(true);
    connect(Option4, &QRadioButton::clicked, this, &Form1::Option4_Click);

    Frame3 = new QGroupBox(QStringLiteral("Visualisation de la Capture"), client);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(twipsRect(240, 1200, 6255, 4455));
    Frame3->hide();

    Picture2 = new QWidget(Frame3);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(twipsRect(120, 360, 5775, 3735));
    Picture2->setAutoFillBackground(true);
    // The picture sits at the viewport's top-left corner inside Picture2, which is the visible
    // window onto it.
    Picture1 = new PictureBox(Picture2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(0, 0);
    VScroll1 = new QScrollBar(Qt::Vertical, Frame3);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setGeometry(twipsRect(5880, 360, 255, 3735));
    HScroll1 = new QScrollBar(Qt::Horizontal, Frame3);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(twipsRect(120, 4080, 5775, 255));
    for (QScrollBar* bar : {VScroll1, HScroll1}) {
        // Both bars start with an empty range, so they do nothing until a picture is loaded.
        bar->setRange(0, 0);
        bar->setSingleStep(1);
    }

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(Twips::toPixels(statusBarTwips));
    setStatusBar(StatusBar1);
}

void Form1::buildHiddenState() {
    // Program state, never shown: the widgets have no place in any layout and stay hidden.
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    lstFiles = new QTreeWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    // No columns yet; Form_Load gives the list its four columns.
    lstFiles->setColumnCount(0);
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Combo2, Combo3, lstFiles}) {
        // Twip 6960 lies past the 6615-twip client width, so these widgets stay outside the
        // visible area.
        w->setGeometry(Twips::toPixels(6960), 0, 10, 10);
        w->hide();
    }
}

// Refills each combo from its Settings list and selects the stored value's position. This must run
// while sReg points at the program's key.
void Form1::fillKeyLists() {
    const struct {
        QComboBox* list;
        QStringList items;
        const QString& value;
    } lists[] = {
        {Combo1, Settings::modifier1Items(), Settings::cle1},
        {Combo2, Settings::modifier2Items(), Settings::cle2},
        {Combo3, Settings::keyItems(), Settings::cle3},
    };
    for (const auto& l : lists) {
        l.list->clear();
        l.list->addItems(l.items);
        const auto position = Settings::listPosition(sReg.ReadValue(l.value), l.list->count());
        // When listPosition gives no position, index -1 leaves the combo with no current item.
        l.list->setCurrentIndex(position.value_or(-1));
    }
}

void Form1::Form_Load() {
    replogiciel = QString::fromUtf16(Settings::productName);
    const QString key = Settings::keyPath(replogiciel);

    sReg.setKeyPath(key);
    // A missing test value means first use: the program's key is created under the software path,
    // then a key of the same name inside it.
    if (!sReg.ValueExists(Settings::testValue, 0)) {
        sReg.setKeyPath(Settings::softwarePath());
        sReg.CreateKey(replogiciel);
        sReg.setKeyPath(Settings::softwarePath() + u'\\' + replogiciel);
        sReg.CreateKey(replogiciel);
    }
    // Each default is written only when its value is missing, so settings the user already changed
    // are kept.
    sReg.setKeyPath(key);
    for (const Settings::Default& d : Settings::defaults(replogiciel))
        if (!sReg.ValueExists(d.name, 0))
            sReg.WriteValue(d.name, d.text);

    // Column 0 is given width 0 to hide it. The minimum section size of 0 lets the header honour
    // that width.
    lstFiles->setColumnCount(4);
    lstFiles->header()->setMinimumSectionSize(0);
    lstFiles->setHeaderLabels(
        {QString(), QStringLiteral("Nom"), QStringLiteral("Taille"), QStringLiteral("Chemin d'accès")});
    const int widths[4] = {0, 2150, 800, 4000};
    for (int c = 0; c < 4; ++c)
        lstFiles->setColumnWidth(c, Twips::toPixels(widths[c]));

    // Brings the frames and the "erase" button into line with the tab shown at start-up.
    TS1_Click();
    // Uses the same value that erase sets after clearing the picture.
    presencecapture = QStringLiteral("0");

    Scanner::FTW_Init(this, 4);

    // sReg is shared, so its key path is set again before each series of reads, whatever earlier
    // steps left in it.
    sReg.setKeyPath(key);
    smtpServer = sReg.ReadValue(Settings::mailSmtp);
    senderAddress = sReg.ReadValue(Settings::mailEnvoiDe);
    // Mail starts with one recipient and no attachments.
    recipientCount = 1;
    attachmentCount = 0;

    fillKeyLists();

    lectlangue();
    // The key path is reset between reading the language file and choosing the start-up language.
    sReg.setKeyPath(key);
    chooseStartupLanguage();
}

void Form1::TS1_Click() {
    // Any index other than 0 or 1 changes nothing. Button 3 is "erase", disabled on the captures
    // tab and enabled on the viewer tab.
    if (TS1->currentIndex() == 0) {
        Frame1->show();
        Frame3->hide();
        button(3)->setEnabled(false);
    } else if (TS1->currentIndex() == 1) {
        Frame1->hide();
        Frame3->show();
        button(3)->setEnabled(true);
    }
}

void Form1::TB1_ButtonClick(const QString& key) {
    // The keys compared here are those in buildToolbar's table. "quit" goes through close(), so
    // the exit confirmation still applies.
    if (key == u"capture")
        capture();
    else if (key == u"erase")
        erase();
    else if (key == u"enregistre")
        save();
    else if (key == u"imp")
        printe();
    else if (key == u"mail")
        showMailDialog();
    else if (key == u"help")
        showHelp();
    else if (key == u"quit")
        close();
}

void Form1::erase() {
    // A null image clears the viewer.
    Picture1->setPicture(QImage());
    presencecapture = QStringLiteral("0");
}

QUrl Form1::helpUrl() {
    // The path holds a blank, which QUrl percent-encodes.
    return QUrl(QStringLiteral("https://www.glanzer.example/aide glanzer.html"));
}

void Form1::showHelp() {
    m_desktop->openUrl(helpUrl());
}

void Form1::closeEvent(QCloseEvent* event) {
    // Both texts come from the language entries by key, with the French text as the fallback.
    const QString prompt = LookUpText(QStringLiteral("F117"), QStringLiteral("Voulez-vous quitter ?"));
    const QString title = LookUpText(QStringLiteral("F118"), QStringLiteral("Confirmation"));
    QMessageBox box(QMessageBox::Question, title, prompt, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("exitConfirmation"));
    // Anything other than OK, such as Cancel, Escape or closing the box, ignores the event and
    // keeps the window open.
    if (box.exec() != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    attachmentCount = 0;
    // A QPointer becomes null once its window is deleted, so windows never opened or already gone
    // are skipped.
    for (const QPointer<QWidget>& window : {Form2, Form3, Form4, Form5, frmAbout})
        if (window)
            window->close();
    event->accept();
}
