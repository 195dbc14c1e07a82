/*
 * Builds the main window of a screen-capture program and routes every user command through it:
 * menus and a toolbar, a two-tab client area with the capture-kind choices on one tab and the
 * viewer with its drawing tool strip on the other, and a status line. The constructor builds the
 * widgets and wires the CaptureSequence, scanner and viewer signals. load() is a separate later
 * step that reads the settings, binds the key combination, picks the language and applies its
 * texts over the French ones the widgets start with. When a capture starts, the shown picture and
 * its marks are saved; a failed or cancelled capture brings them back, and captureOver() drops
 * them. Saving, printing, copying, mailing and the full-screen view all take their picture from
 * outgoingPicture(). The options, mail, about and file dialogs are kept by pointer, so asking for
 * one again brings the open one forward.
 */
#include "app/main_window.h"

#include "about/about_box.h"
#include "app/clipboard_forms.h"
#include "app/desktop_shortcut_hint.h"
#include "app/grab_report_text.h"
#include "app/mail_connection.h"
#include "app/options_dialog.h"
#include "app/picture_file.h"
#include "app/settings.h"
#include "capture/capture_sequence.h"
#include "capture/key_combination.h"
#include "capture/key_matcher.h"
#include "capture/monitor_area.h"
#include "capture/region_overlay.h"
#include "capture/scanner_acquisition.h"
#include "edit/editor.h"
#include "edit/tool_strip.h"
#include "io/system_error.h"
#include "lang/key_table.h"
#include "lang/language_choice.h"
#include "lang/language_file.h"
#include "lang/language_texts.h"
#include "lang/mnemonic.h"
#include "mail/mail_dialog.h"
#include "output/print_picture.h"
#include "output/save_capture.h"
#include "platform/desktop.h"
#include "platform/desktop_shortcut.h"
#include "platform/key_watch.h"
#include "viewer/current_capture.h"
#include "viewer/full_screen_view.h"
#include "viewer/viewer_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace glanzer {

namespace {

// A theme icon when the desktop has one, else the one we ship.
QIcon icon(const char* themeName, const char* bundled) {
    // QIcon::fromTheme returns the second icon when the desktop theme has none by that name, so
    // icon("edit-clear", "erase.png") falls back to the resource ":/icons/erase.png".
    return QIcon::fromTheme(QLatin1String(themeName),
                            QIcon(QStringLiteral(":/icons/") + QLatin1String(bundled)));
}

// The size the window opens at, and its least: larger only where its texts need more room.
constexpr QSize designedSize(441, 428);

// A menu entry or title without a caption could be neither seen nor clicked: the file is at fault.
template <typename Set> Lang::TextTarget nonEmpty(Lang::TextKey key, Set set) {
    // The setter runs only for a text with something besides whitespace; for "" or "  " it is
    // skipped and false is returned, so the menu keeps the caption it had.
    return {key, [set](const QString& text) {
                if (text.trimmed().isEmpty())
                    return false;
                set(text);
                return true;
            }};
}

// Passes every text to the setter, an empty one included, and always reports success; it is used
// for tooltips, tab texts, labels and group titles, where an empty text leaves the control usable.
template <typename Set> Lang::TextTarget anyText(Lang::TextKey key, Set set) {
    return {key, [set](const QString& text) {
                set(text);
                return true;
            }};
}

} // namespace

// m_sequence is built with the screen and key backends taken by reference from m_backends after
// the move, and the scanner acquisition gets m_texts and the product name for its own messages.
MainWindow::MainWindow(Backends backends, QWidget* parent)
    : QMainWindow(parent)
    , m_backends(std::move(backends))
    , m_texts(new LanguageTexts({}, this))
    , m_capture(new CurrentCapture(this))
    , m_sequence(new CaptureSequence(*m_backends.screen, *m_backends.keys, this))
    , m_scanner(std::make_unique<ScannerAcquisition>(m_backends.scannerWorker, *m_texts, this,
                                                     QString::fromUtf16(Settings::productName))) {
    // Each widget, action and dialog gets an object name, so it can be looked up by name with
    // QObject::findChild.
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromUtf16(Settings::productName));
    setWindowIcon(QIcon(QStringLiteral(":/icons/glanzer.png")));
    // The window's look: 8-point text, as its designed size was drawn for.
    QFont smallFont = font();
    smallFont.setPointSize(8);
    setFont(smallFont);
    // A close box and a maximise box, for a larger view of the capture; no minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);

    // Order matters: buildClientArea wires m_removeAnnotationsAction from the menus to the tool
    // strip, and the connections below use m_viewer, m_fitAction and m_actualSizeAction, so all
    // three builders must run first.
    buildMenus();
    buildClientArea();
    buildToolbar();

    // The saved picture is taken only on the first start of a capture. Example: picture A is shown
    // and the combination is held down; the first started saves A and clears the view, and each
    // repeat finds m_captureUnderWay set, so it does not overwrite A with the now empty view.
    connect(m_sequence, &CaptureSequence::started, this, [this](bool hideWindow) {
        // Kept until the capture is over: a region cancelled with Escape gives it back. The key
        // combination held down starts the capture again and again.
        if (!m_captureUnderWay) {
            m_editor->placeTypedText();
            m_pictureBeforeCapture = m_capture->picture();
            m_marksBeforeCapture = m_editor->marks();
        }
        m_captureUnderWay = true;
        m_capture->clear();
        // What the status line says belongs to the capture before this one.
        statusBar()->clearMessage();
        // With a delay, the countdown keeps the window visible and hides it when it runs out; with
        // no delay it hides at once; when the sequence does not ask for hiding, the window stays.
        if (hideWindow && m_delayField->value() > 0)
            startCountdown(m_delayField->value());
        else if (hideWindow)
            hide();
    });
    // captureOver runs first, so the saved picture and marks are dropped before the new picture
    // takes their place.
    connect(m_sequence, &CaptureSequence::captured, this, [this](const QImage& picture) {
        captureOver();
        // The part is cut only for a whole-screen capture and only when the stored screen extent
        // is MonitorUnderPointer; every other kind or extent shows the picture as it was grabbed.
        const bool monitorOnly = m_sequence->kind() == CaptureKind::Screen &&
                                 Settings::screenExtentFromStored(m_settings.read(Settings::screenExtent)) ==
                                     ScreenExtent::MonitorUnderPointer;
        // The window's own screen is handed to MonitorArea::partInUse together with the grabbed
        // picture.
        m_capture->set(monitorOnly ? MonitorArea::partInUse(picture, screen()) : picture);
    });
    // A capture the desktop refused or could not give, or one cancelled with Escape, leaves
    // the previous one in place.
    connect(m_sequence, &CaptureSequence::failed, this, [this](GrabReport why) {
        // The old picture comes back first, and then the reason is shown, so the message is not
        // cleared by anything the restore sets off.
        restorePictureBeforeCapture();
        statusBar()->showMessage(GrabReportText::message(why, *m_texts));
    });
    // A cancel restores the picture like a failure but shows no message.
    connect(m_sequence, &CaptureSequence::cancelled, this, &MainWindow::restorePictureBeforeCapture);
    connect(m_sequence, &CaptureSequence::notice, this,
            [this](GrabReport what) { statusBar()->showMessage(GrabReportText::message(what, *m_texts)); });
    // The notice about a shared combination was written in the previous language; it is shown
    // again in the new one.
    connect(m_texts, &LanguageTexts::selectionChanged, this, [this] {
        if (m_combinationShared)
            statusBar()->showMessage(m_texts->text(Lang::TextKey::KeyCombinationShared));
    });
    // The desktop shortcut backend is optional; when present, its activation starts a capture just
    // as the menu entry does.
    if (m_backends.shortcut)
        connect(m_backends.shortcut.get(), &DesktopShortcut::activated, this, &MainWindow::startCapture);
    connect(m_sequence, &CaptureSequence::tookWholeScreen, this, [this] {
        statusBar()->showMessage(GrabReportText::message(GrabReport::WholeScreenInstead, *m_texts));
    });
    connect(m_sequence, &CaptureSequence::scanRequested, this, &MainWindow::scanPage);
    // A null page leaves whatever the viewer already shows.
    connect(m_scanner.get(), &ScannerAcquisition::finished, this, [this](const QImage& page) {
        if (!page.isNull())
            m_capture->set(page);
    });
    // Shown normal again, even when it was minimised before the capture.
    connect(m_sequence, &CaptureSequence::windowWanted, this, [this] {
        // Only the minimised bit is cleared, so a maximised window stays maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    });
    // A click on the picture opens the full-screen view; zoom changes keep the View menu marks in
    // step through showZoom.
    connect(m_viewer, &ViewerPane::pictureClicked, this, &MainWindow::openFullScreenView);
    connect(m_viewer, &ViewerPane::zoomChanged, this, &MainWindow::showZoom);
    connect(m_fitAction, &QAction::triggered, m_viewer, &ViewerPane::fitToViewport);
    connect(m_actualSizeAction, &QAction::triggered, m_viewer, &ViewerPane::showActualSize);

    // The texts are still French here; applyTexts calls keepTextsWhole again once the chosen
    // language is in place.
    resize(designedSize);
    keepTextsWhole();
    // Centres the window within the available area of its screen, which excludes the desktop's
    // panels.
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())
             .topLeft());
}

// Defined here, where ScannerAcquisition's header is included, so the unique_ptr member can delete
// a complete type.
MainWindow::~MainWindow() = default;

// Every caption starts as the French text for its key; applyTexts replaces them with the chosen
// language.
void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    // The menu bar stays inside the window on every platform, including those with a global menu
    // bar.
    bar->setNativeMenuBar(false);

    m_fileMenu = bar->addMenu(Lang::frenchText(Lang::TextKey::FileMenu));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_startCaptureAction =
        m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::StartCapture), this, &MainWindow::startCapture);
    m_startCaptureAction->setObjectName(QStringLiteral("startCaptureAction"));
    m_openPictureAction = m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::OpenPicture), this,
                                                &MainWindow::openPictureFile);
    m_openPictureAction->setObjectName(QStringLiteral("openPictureAction"));
    m_fileMenu->addSeparator();
    m_saveAction =
        m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::Save), this, &MainWindow::saveCapture);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_printAction =
        m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::Print), this, &MainWindow::printCapture);
    m_printAction->setObjectName(QStringLiteral("printAction"));
    m_copyAction =
        m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::CopyCapture), this, &MainWindow::copyCapture);
    m_copyAction->setObjectName(QStringLiteral("copyAction"));
    // It has no slot of its own: buildClientArea makes it trigger the tool strip's remove-all
    // action.
    m_removeAnnotationsAction = m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::RemoveAnnotations));
    m_removeAnnotationsAction->setObjectName(QStringLiteral("removeAnnotationsAction"));
    m_fileMenu->addSeparator();
    // Quit goes through close(), and so through closeEvent and its confirmation.
    m_quitAction = m_fileMenu->addAction(Lang::frenchText(Lang::TextKey::Quit), this, &QWidget::close);
    m_quitAction->setObjectName(QStringLiteral("quitAction"));
    // The keys act in this window only: while a dialog has the keyboard they reach the dialog.
    const std::pair<QAction*, QKeyCombination> keys[] = {
        {m_startCaptureAction, Qt::CTRL | Qt::Key_N}, {m_openPictureAction, Qt::CTRL | Qt::Key_O},
        {m_saveAction, Qt::CTRL | Qt::Key_S},         {m_printAction, Qt::CTRL | Qt::Key_P},
        {m_copyAction, Qt::CTRL | Qt::Key_C},         {m_quitAction, Qt::CTRL | Qt::Key_Q},
    };
    // Each action is also added to the window, so its key is tied to the window and works while
    // the menu is closed.
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    m_viewMenu = bar->addMenu(Lang::frenchText(Lang::TextKey::ViewMenu));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    // The group, owned by the View menu, keeps at most one zoom entry checked at a time.
    auto* zooms = new QActionGroup(m_viewMenu);
    m_fitAction = m_viewMenu->addAction(Lang::frenchText(Lang::TextKey::FitToViewport));
    m_fitAction->setObjectName(QStringLiteral("fitAction"));
    m_actualSizeAction = m_viewMenu->addAction(Lang::frenchText(Lang::TextKey::ActualSize));
    m_actualSizeAction->setObjectName(QStringLiteral("actualSizeAction"));
    for (QAction* zoom : {m_fitAction, m_actualSizeAction}) {
        zoom->setCheckable(true);
        zooms->addAction(zoom);
    }
    // A zoom of the wheel is neither: then no mark shows.
    zooms->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // This is only the starting mark; showZoom sets both entries from the viewer whenever its zoom
    // changes.
    m_actualSizeAction->setChecked(true);

    // The menu title itself is the command.
    m_optionsAction = bar->addAction(QStringLiteral("&Options"), this, &MainWindow::openOptions);
    m_optionsAction->setObjectName(QStringLiteral("optionsAction"));

    m_languageMenu = bar->addMenu(Lang::frenchText(Lang::TextKey::LanguageMenu));
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));

    m_helpMenu = bar->addMenu(QStringLiteral("&?"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_helpAction = m_helpMenu->addAction(Lang::frenchText(Lang::TextKey::Help), this, &MainWindow::openHelp);
    m_helpAction->setObjectName(QStringLiteral("helpAction"));
    m_helpMenu->addSeparator();
    m_aboutAction =
        m_helpMenu->addAction(Lang::frenchText(Lang::TextKey::About), this, &MainWindow::openAbout);
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
}

// The toolbar cannot be moved, floated or hidden: its toggle action is invisible and it has no
// context menu that would offer hiding it.
void MainWindow::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->toggleViewAction()->setVisible(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    // Buttons carry only an icon; the tooltip is the French text of the same key, passed through
    // Lang::withoutMnemonic, and the command is connected to this window.
    const auto button = [this](const char* name, Lang::TextKey tooltip, const char* theme,
                               const char* bundled, auto command) {
        QAction* action = m_toolbar->addAction(icon(theme, bundled), QString(), this, command);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(Lang::withoutMnemonic(Lang::frenchText(tooltip)));
        return action;
    };
    m_toolbar->addSeparator();
    m_captureButton = button("captureButton", Lang::TextKey::StartCapture, "camera-photo", "capture.png",
                             &MainWindow::startCapture);
    m_eraseButton = button("eraseButton", Lang::TextKey::EraseCapture, "edit-clear", "erase.png",
                           &MainWindow::eraseCapture);
    m_toolbar->addSeparator();
    m_saveButton = button("saveButton", Lang::TextKey::SaveCapture, "document-save", "save.png",
                          &MainWindow::saveCapture);
    m_printButton = button("printButton", Lang::TextKey::PrintCapture, "document-print", "print.png",
                           &MainWindow::printCapture);
    m_copyButton =
        button("copyButton", Lang::TextKey::CopyCapture, "edit-copy", "copy.png", &MainWindow::copyCapture);
    m_mailButton = button("mailButton", Lang::TextKey::MailCapture, "mail-send", "mail.png",
                          &MainWindow::openMailDialog);
    m_toolbar->addSeparator();
    m_helpButton =
        button("helpButton", Lang::TextKey::Help, "help-contents", "help.png", &MainWindow::openHelp);
    // The quit button goes through close(), like the menu entry, so it asks first too.
    m_quitButton = button("quitButton", Lang::TextKey::Quit, "application-exit", "quit.png", &QWidget::close);
}

// Tab 0 shows the capture-kind frame and tab 1 the viewer, both in one body frame; showSelectedTab
// relies on index 1 being the viewer.
void MainWindow::buildClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_tabs = new QTabBar(client);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(icon("view-list-icons", "captures.png"), Lang::frenchText(Lang::TextKey::CapturesTab));
    m_tabs->addTab(icon("image-x-generic", "viewer.png"), Lang::frenchText(Lang::TextKey::ViewerTab));
    // No base line and no stretching: the tabs keep their own width and sit to the left.
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Both tabs whole at every width the window may take.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    auto* body = new QFrame(client);
    body->setObjectName(QStringLiteral("tabsBody"));
    body->setFrameShape(QFrame::StyledPanel);
    // Every way to another tab: a click, the wheel over the strip, the arrow keys.
    connect(m_tabs, &QTabBar::currentChanged, this, &MainWindow::showSelectedTab);

    auto* clientLayout = new QVBoxLayout(client);
    // No bottom margin, so the body frame reaches down to the status bar.
    clientLayout->setContentsMargins(6, 6, 6, 0);
    clientLayout->setSpacing(0);
    clientLayout->addWidget(m_tabs, 0, Qt::AlignLeft);
    clientLayout->addWidget(body, 1);

    auto* kinds = new QGroupBox(Lang::frenchText(Lang::TextKey::CaptureKinds), body);
    kinds->setObjectName(QStringLiteral("captureKindFrame"));
    m_captureKindFrame = kinds;
    auto* kindsLayout = new QGridLayout(kinds);
    kindsLayout->setContentsMargins(8, 12, 8, 12);
    kindsLayout->setHorizontalSpacing(8);
    kindsLayout->setVerticalSpacing(24);
    kindsLayout->setColumnStretch(1, 1);

    // Each row names the member that receives its radio button, through a pointer to that member,
    // so one loop builds all four.
    struct Kind {
        QRadioButton** member;
        CaptureKind kind;
        const char* name;
        Lang::TextKey caption;
        const char* theme;
        const char* bundled;
    };
    const Kind choices[4] = {
        {&m_screenKind, CaptureKind::Screen, "captureKindScreen", Lang::TextKey::ScreenKind, "video-display",
         "screen.png"},
        {&m_windowKind, CaptureKind::ActiveWindow, "captureKindWindow", Lang::TextKey::ActiveWindowKind,
         "window-new", "window.png"},
        {&m_regionKind, CaptureKind::Region, "captureKindRegion", Lang::TextKey::RegionKind, "edit-select",
         "region.png"},
        {&m_scannerKind, CaptureKind::Scanner, "captureKindScanner", Lang::TextKey::ScannerKind, "scanner",
         "scanner.png"},
    };
    // Row i holds the 32 by 32 icon in column 0 and the radio in column 1; column 1 takes the
    // spare width.
    const QSize iconSize(32, 32);
    int row = 0;
    for (const Kind& k : choices) {
        auto* radio = new QRadioButton(Lang::frenchText(k.caption), kinds);
        radio->setObjectName(QLatin1String(k.name));
        // Only the button that turns on sets the kind; the one turning off also emits toggled and
        // is ignored.
        connect(radio, &QRadioButton::toggled, this, [this, kind = k.kind](bool on) {
            if (on)
                m_sequence->setKind(kind);
        });
        *k.member = radio;
        auto* label = new QLabel(kinds);
        label->setObjectName(QLatin1String(k.name) + QStringLiteral("Icon"));
        label->setFixedSize(iconSize);
        label->setPixmap(icon(k.theme, k.bundled).pixmap(iconSize));
        kindsLayout->addWidget(label, row, 0);
        kindsLayout->addWidget(radio, row, 1);
        ++row;
    }
    // The delay, in whole seconds, before the half second the window takes to step aside.
    m_delayLabel = new QLabel(Lang::frenchText(Lang::TextKey::CaptureDelay), kinds);
    m_delayLabel->setObjectName(QStringLiteral("captureDelayLabel"));
    m_delayField = new QSpinBox(kinds);
    m_delayField->setObjectName(QStringLiteral("captureDelayField"));
    // The spin box clamps any value, typed or set, to 0 through Settings::longestCaptureDelay.
    m_delayField->setRange(0, Settings::longestCaptureDelay);
    m_delayLabel->setBuddy(m_delayField);
    m_secondsLabel = new QLabel(Lang::frenchText(Lang::TextKey::Seconds), kinds);
    m_secondsLabel->setObjectName(QStringLiteral("captureDelaySeconds"));
    connect(m_delayField, &QSpinBox::valueChanged, this,
            [this](int seconds) { m_sequence->setDelay(CaptureSequence::delayMs + seconds * 1000); });
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(m_delayLabel);
    delayRow->addWidget(m_delayField);
    delayRow->addWidget(m_secondsLabel);
    delayRow->addStretch(1);
    // The delay row spans both columns below the four kinds, and the empty row after it takes the
    // spare height, keeping the rows at the top.
    kindsLayout->addLayout(delayRow, row, 0, 1, 2);
    ++row;
    kindsLayout->setRowStretch(row, 1);
    // The radio's toggled connection already exists, so this also sets the sequence's kind to
    // Screen; restoreCaptureChoices may change it later.
    m_screenKind->setChecked(true);
    // clicked comes only from the user, not from setChecked, so choosing a scanner source is
    // offered on each click, even on an already checked button, and never when the stored kind is
    // restored.
    connect(m_scannerKind, &QRadioButton::clicked, this, [this] { m_scanner->chooseSource(); });

    // Hidden until the viewer tab is selected.
    m_viewer = new ViewerPane(*m_capture, body);
    m_viewer->hide();
    // Follows the capture after the viewer: each new picture comes without marks.
    m_editor = new Editor(m_viewer->pictureBox(), this);
    // With no picture present, the editor gets a null QImage.
    connect(m_capture, &CurrentCapture::changed, m_editor,
            [this] { m_editor->setPicture(m_capture->picture().value_or(QImage())); });
    // The tool strip belongs to the viewer and sits above the picture.
    m_toolStrip = new ToolStrip(*m_editor, m_viewer);
    m_viewer->putAbovePicture(m_toolStrip);
    // The menu entry does what the strip's button does, whenever the button can.
    QAction* removeAll = m_toolStrip->removeAnnotationsAction();
    connect(m_removeAnnotationsAction, &QAction::triggered, removeAll, &QAction::trigger);
    // The enabled state is copied once and then kept in step through enabledChanged.
    m_removeAnnotationsAction->setEnabled(removeAll->isEnabled());
    connect(removeAll, &QAction::enabledChanged, m_removeAnnotationsAction, &QAction::setEnabled);

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(6, 6, 6, 6);
    bodyLayout->addWidget(kinds);
    bodyLayout->addWidget(m_viewer);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(status);
    // Tool strip notes go to the status line as plain messages.
    connect(m_toolStrip, &ToolStrip::note, status,
            [status](const QString& text) { status->showMessage(text); });
}

// Fit is checked while the viewer fits the viewport; actual size only when it does not fit and the
// zoom is exactly 1; a wheel zoom such as 1.5 leaves both unchecked, which the group allows.
void MainWindow::showZoom() {
    m_fitAction->setChecked(m_viewer->fitsViewport());
    m_actualSizeAction->setChecked(!m_viewer->fitsViewport() && m_viewer->zoom() == 1);
}

void MainWindow::keepTextsWhole() {
    // expandedTo takes the larger value per dimension: a layout needing 500 by 400 gives a minimum
    // of 500 by 428.
    setMinimumSize(designedSize.expandedTo(layout()->totalMinimumSize()));
}

void MainWindow::showSelectedTab() {
    // The erase button works only on the viewer tab, where the capture it clears is visible.
    const bool viewer = m_tabs->currentIndex() == 1;
    m_captureKindFrame->setVisible(!viewer);
    m_viewer->setVisible(viewer);
    m_eraseButton->setEnabled(viewer);
}

// Order matters: the settings file must exist before the choices, combination and mail settings
// are read from it, and the unreadable-settings warning comes last because it uses the language
// selected by buildLanguageMenu.
void MainWindow::load() {
    createSettings();
    restoreCaptureChoices();
    showSelectedTab();
    // A shared combination's notice is shown here before any language is selected; the
    // constructor's selectionChanged handler shows it again when the selection changes.
    setCombination(Settings::combinationFromStored(
        m_settings.read(Settings::cle1), m_settings.read(Settings::cle2), m_settings.read(Settings::cle3)));
    m_mailSettings = MailConnection::read(m_settings);
    m_texts->load();
    buildLanguageMenu();
    reportUnreadableSettings();
}

// Restores the stored kind and delay before connecting the writers, so restoring writes nothing
// back to the settings.
void MainWindow::restoreCaptureChoices() {
    const QList<std::pair<QRadioButton*, CaptureKind>> kinds = {{m_screenKind, CaptureKind::Screen},
                                                                {m_windowKind, CaptureKind::ActiveWindow},
                                                                {m_regionKind, CaptureKind::Region},
                                                                {m_scannerKind, CaptureKind::Scanner}};
    // A kind matching none of the four leaves the Screen choice made in buildClientArea.
    const CaptureKind stored = Settings::kindFromStored(m_settings.read(Settings::captureKind));
    for (const auto& [radio, kind] : kinds) {
        // setChecked fires the toggled connection from buildClientArea, so the sequence gets the
        // stored kind too.
        if (kind == stored)
            radio->setChecked(true);
        connect(radio, &QRadioButton::toggled, this, [this, kind = kind](bool on) {
            if (on)
                m_settings.write(Settings::captureKind, Settings::storedKind(kind));
        });
    }
    // An unreadable stored delay gives 0; setValue clamps a value above the spin box range to its
    // maximum and, when the value changes, also sends the new delay to the sequence.
    m_delayField->setValue(Settings::delayFromStored(m_settings.read(Settings::captureDelay)).value_or(0));
    connect(m_delayField, &QSpinBox::valueChanged, this,
            [this](int seconds) { m_settings.write(Settings::captureDelay, QString::number(seconds)); });
}

// The timer is created on first use and reused afterwards.
void MainWindow::startCountdown(int seconds) {
    if (m_countdown == nullptr) {
        m_countdown = new QTimer(this);
        m_countdown->setInterval(1000);
        connect(m_countdown, &QTimer::timeout, this, &MainWindow::countdownTick);
    }
    m_secondsLeft = seconds;
    // The first number shows at once. Example with 3: 3 shows now, the ticks show 2 and then 1,
    // and the third tick hides the window, 3 seconds after the start.
    statusBar()->showMessage(m_texts->text(Lang::TextKey::CountDown).arg(m_secondsLeft));
    m_countdown->start();
}

void MainWindow::countdownTick() {
    // The count is decremented before the test, so the tick that brings it to 0 hides the window
    // instead of showing 0.
    if (--m_secondsLeft > 0) {
        statusBar()->showMessage(m_texts->text(Lang::TextKey::CountDown).arg(m_secondsLeft));
        return;
    }
    m_countdown->stop();
    statusBar()->clearMessage();
    hide();
}

void MainWindow::createSettings() {
    // The settings location is derived from the product name.
    m_settings.setKeyPath(Settings::keyPath(QString::fromUtf16(Settings::productName)));
    // Every missing default in one write; a file that holds them all is not written.
    m_settings.writeMissing(Settings::defaults());
}

void MainWindow::reportUnreadableSettings() {
    const std::optional<QString> failure = m_settings.readFailure();
    if (!failure)
        return;
    // The warning names the settings file in native separators and the failure text in the
    // selected language's locale.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                m_texts->text(Lang::TextKey::SettingsUnreadable) +
                                    QStringLiteral("\n%1\n\n%2")
                                        .arg(QDir::toNativeSeparators(m_settings.filePath()),
                                             SystemError::inLanguage(*failure, m_texts->locale().name())),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("settingsUnreadable"));
    // Deleted when closed, so each call makes a fresh box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown once the loop runs, above the window shown by then.
    QTimer::singleShot(0, box, &QMessageBox::show);
}

// The sequence always gets the new combination, even when no key backend can grab it.
void MainWindow::setCombination(const KeyCombination& combination) {
    m_sequence->setCombination(combination);
    // Taken from the other programs where the desktop lets us; where another program holds it
    // already, the watch still sees it and the user is told it reaches that program too.
    const bool wasShared = m_combinationShared;
    // Without a key backend the combination counts as not shared.
    m_combinationShared =
        m_backends.keys &&
        m_backends.keys->grabCombination(combination.modifiers, KeyMatcher::symbolToGrab(combination)) ==
            KeyWatch::Grab::Shared;
    // The status line is cleared only when a shared notice was showing and is no longer true, so
    // other messages are left alone.
    if (m_combinationShared)
        statusBar()->showMessage(m_texts->text(Lang::TextKey::KeyCombinationShared));
    else if (wasShared)
        statusBar()->clearMessage();
    // The desktop shortcut is bound from the combination's texts, the two modifiers and the
    // letter.
    if (m_backends.shortcut) {
        const Settings::CombinationTexts texts = Settings::combinationTexts(combination);
        m_backends.shortcut->bind(desktopTrigger(texts.modifier1, texts.modifier2, texts.letter));
    }
}

// Entries are appended to the menu and to m_languageActions; nothing is removed first.
void MainWindow::buildLanguageMenu() {
    const Lang::StartupChoice choice =
        Lang::chooseStartupLanguage(m_texts->languages(), m_settings.read(Settings::langu));
    for (int i = 0; i < choice.menu.size(); ++i) {
        QAction* entry = m_languageMenu->addAction(choice.menu.at(i));
        entry->setObjectName(QStringLiteral("languageAction_%1").arg(i));
        entry->setCheckable(true);
        // The entry checked and the language selected come separately from chooseStartupLanguage;
        // a negative selected index leaves m_texts as it is.
        entry->setChecked(i == choice.checked);
        connect(entry, &QAction::triggered, this, [this, i] { pickLanguage(i); });
        m_languageActions << entry;
    }
    if (choice.selected >= 0)
        m_texts->select(choice.selected);
    applyTexts();
}

// The entries are in no action group, so exclusivity is kept here: all are unchecked and the
// picked one is checked again, which also undoes the uncheck a click on an already checked entry
// causes.
void MainWindow::pickLanguage(int index) {
    for (QAction* entry : m_languageActions)
        entry->setChecked(false);
    m_languageActions.at(index)->setChecked(true);
    const QString caption = m_languageActions.at(index)->text();
    // The setting stores the menu caption, and Lang::languageToSelect maps that caption back to an
    // index; a negative index keeps the current language, though the texts are still applied
    // again.
    m_settings.write(Settings::langu, caption);
    if (const int k = Lang::languageToSelect(m_texts->languages(), caption); k >= 0)
        m_texts->select(k);
    applyTexts();
}

// Menu titles and entries go through nonEmpty, so an empty translation keeps the previous caption;
// tooltips, tabs, labels and group titles go through anyText and accept any text.
void MainWindow::applyTexts() {
    const auto tooltip = [](Lang::TextKey key, QAction* button) {
        return anyText(key,
                       [button](const QString& text) { button->setToolTip(Lang::withoutMnemonic(text)); });
    };
    const auto tab = [this](Lang::TextKey key, int index) {
        return anyText(key, [this, index](const QString& text) { m_tabs->setTabText(index, text); });
    };
    const auto caption = [](Lang::TextKey key, auto* widget) {
        return anyText(key, [widget](const QString& text) { widget->setText(text); });
    };
    const auto title = [](Lang::TextKey key, QGroupBox* box) {
        return anyText(key, [box](const QString& text) { box->setTitle(text); });
    };
    const auto menuTitle = [](Lang::TextKey key, QMenu* menu) {
        return nonEmpty(key, [menu](const QString& text) { menu->setTitle(text); });
    };
    const auto menuEntry = [](Lang::TextKey key, QAction* entry) {
        return nonEmpty(key, [entry](const QString& text) { entry->setText(text); });
    };
    // The capture command names the key combination after its text where the program hears it.
    const auto captureEntry = anyText(Lang::TextKey::StartCapture, [this](const QString& text) {
        // Where the desktop owns the shortcut, the entry shows only its own text.
        if (desktopOwnsShortcut()) {
            m_startCaptureAction->setText(text);
            return;
        }
        // Example: with combination texts Ctrl, Alt and P, the entry reads the text, two spaces,
        // then "Ctrl+ Alt+ P".
        const Settings::CombinationTexts keys = Settings::combinationTexts(m_sequence->combination());
        m_startCaptureAction->setText(text + QStringLiteral("  ") + keys.modifier1 + QStringLiteral("+ ") +
                                      keys.modifier2 + QStringLiteral("+ ") + keys.letter);
    });

    // m_captureKindFrame was created as a QGroupBox in buildClientArea, so the cast to set its
    // title is valid.
    m_texts->applyTo(*this,
                     {
                         menuTitle(Lang::TextKey::FileMenu, m_fileMenu),
                         menuEntry(Lang::TextKey::Save, m_saveAction),
                         menuEntry(Lang::TextKey::Print, m_printAction),
                         menuEntry(Lang::TextKey::Quit, m_quitAction),
                         tooltip(Lang::TextKey::Quit, m_quitButton),
                         menuEntry(Lang::TextKey::Help, m_helpAction),
                         tooltip(Lang::TextKey::Help, m_helpButton),
                         menuEntry(Lang::TextKey::About, m_aboutAction),
                         tab(Lang::TextKey::CapturesTab, 0),
                         tab(Lang::TextKey::ViewerTab, 1),
                         title(Lang::TextKey::ViewerTab, m_viewer),
                         title(Lang::TextKey::CaptureKinds, static_cast<QGroupBox*>(m_captureKindFrame)),
                         caption(Lang::TextKey::ScreenKind, m_screenKind),
                         caption(Lang::TextKey::ActiveWindowKind, m_windowKind),
                         caption(Lang::TextKey::RegionKind, m_regionKind),
                         tooltip(Lang::TextKey::StartCapture, m_captureButton),
                         captureEntry,
                         tooltip(Lang::TextKey::EraseCapture, m_eraseButton),
                         tooltip(Lang::TextKey::SaveCapture, m_saveButton),
                         tooltip(Lang::TextKey::PrintCapture, m_printButton),
                         menuTitle(Lang::TextKey::LanguageMenu, m_languageMenu),
                         caption(Lang::TextKey::ScannerKind, m_scannerKind),
                         caption(Lang::TextKey::CaptureDelay, m_delayLabel),
                         caption(Lang::TextKey::Seconds, m_secondsLabel),
                         tooltip(Lang::TextKey::MailCapture, m_mailButton),
                         menuEntry(Lang::TextKey::CopyCapture, m_copyAction),
                         menuTitle(Lang::TextKey::ViewMenu, m_viewMenu),
                         menuEntry(Lang::TextKey::FitToViewport, m_fitAction),
                         menuEntry(Lang::TextKey::ActualSize, m_actualSizeAction),
                         tooltip(Lang::TextKey::CopyCapture, m_copyButton),
                         menuEntry(Lang::TextKey::OpenPicture, m_openPictureAction),
                         menuEntry(Lang::TextKey::RemoveAnnotations, m_removeAnnotationsAction),
                     });
    // Longer captions may need more room, so the minimum size is computed again after every
    // language change.
    m_toolStrip->applyTexts(*m_texts);
    keepTextsWhole();
}

// Brings the window back from minimised, shows it and raises it before asking for activation.
void MainWindow::raiseWindow(const QString& activationToken) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        // Qt's Wayland shell activates with the token it finds in the environment, then forgets it.
        if (activationToken.isEmpty()) {
            // With no token, the stale one is removed and the window only asks for attention.
            qunsetenv("XDG_ACTIVATION_TOKEN");
            QApplication::alert(this);
        } else {
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        }
    }
    activateWindow();
}

void MainWindow::showPicture(const QImage& picture) {
    m_capture->set(picture);
    // setCurrentIndex emits currentChanged only when the index changes, so showSelectedTab is
    // called directly as well.
    m_tabs->setCurrentIndex(1);
    showSelectedTab();
    raiseWindow();
}

// The single source of the picture for the full-screen view, saving, printing, copying and
// mailing: m_editor->burntIn(), after placeTypedText.
QImage MainWindow::outgoingPicture() const {
    // A text still being typed is part of what the user sees, so it leaves too.
    m_editor->placeTypedText();
    return m_editor->burntIn();
}

void MainWindow::openPictureFile() {
    // Only one open dialog: a second request raises the visible one.
    if (m_openDialog && m_openDialog->isVisible()) {
        m_openDialog->raise();
        m_openDialog->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("openPictureDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOptions(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(m_texts->text(Lang::TextKey::PictureFiles));
    // The files are read in finished, before the dialog, marked to delete on close, goes away.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const QString path = dialog->selectedFiles().value(0);
        if (result == QDialog::Accepted && !path.isEmpty())
            openPicture(path);
    });
    m_openDialog = dialog;
    dialog->open();
}

void MainWindow::openPicture(const QString& path) {
    // A null picture from PictureFile::read means the file could not be read; the message names it
    // with native separators.
    const QImage picture = PictureFile::read(path);
    if (picture.isNull()) {
        showMessage(QStringLiteral("pictureUnreadable"),
                    m_texts->text(Lang::TextKey::PictureUnreadable) + u'\n' + QDir::toNativeSeparators(path));
        return;
    }
    showPicture(picture);
}

void MainWindow::startCapture() {
    m_sequence->start();
}

void MainWindow::eraseCapture() {
    // The editor then gets a null picture through the changed connection made in buildClientArea.
    m_capture->clear();
}

void MainWindow::scanPage() {
    // Ends the capture state, so the saved picture is dropped; the scanned page arrives later
    // through ScannerAcquisition::finished.
    captureOver();
    m_scanner->acquire();
}

void MainWindow::captureOver() {
    // A countdown still running is stopped, so the window is not hidden after the capture is over.
    if (m_countdown != nullptr && m_countdown->isActive()) {
        m_countdown->stop();
        statusBar()->clearMessage();
    }
    m_captureUnderWay = false;
    // With nothing saved, the next started saves the view afresh.
    m_pictureBeforeCapture.reset();
    m_marksBeforeCapture = {};
}

void MainWindow::restorePictureBeforeCapture() {
    if (m_pictureBeforeCapture) {
        // Copied before the picture is set, so the marks survive whatever m_capture->set sets off;
        // the editor receives the picture without marks.
        const Editor::Marks marks = m_marksBeforeCapture;
        m_capture->set(*m_pictureBeforeCapture);
        // The marks come back with their picture, as one step the user can undo.
        if (marks != Editor::Marks{})
            m_editor->change(marks);
    }
    // With nothing saved, the view stays cleared; the capture state is ended either way.
    captureOver();
}

void MainWindow::openFullScreenView() {
    if (!m_capture->isPresent())
        return;
    // Only one full-screen view: the previous one is closed and a new one is built each time.
    if (m_fullScreen)
        m_fullScreen->close();
    m_fullScreen = new FullScreenView(this);
    // On the monitor the user works on: the one that holds this window.
    m_fullScreen->showPicture(outgoingPicture(), screen());
}

void MainWindow::saveCapture() {
    if (!m_capture->isPresent())
        return;
    if (m_saveDialog && m_saveDialog->isVisible()) {
        m_saveDialog->raise();
        m_saveDialog->activateWindow();
        return;
    }
    // The picture shown now is the one saved, whatever is captured while the dialog is open.
    const QImage picture = outgoingPicture();
    // Qt's own dialog, the same on every desktop, and one a test can drive.
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = {
        m_texts->text(Lang::TextKey::BitmapFiles), m_texts->text(Lang::TextKey::GifFiles),
        m_texts->text(Lang::TextKey::JpegFiles), m_texts->text(Lang::TextKey::PngFiles)};
    dialog->setNameFilters(filters);
    // The stored index counts from 1: index 4 selects the fourth filter, PNG; 0 or anything above
    // 4 falls outside the list, and value() gives the first filter instead.
    dialog->selectNameFilter(filters.value(m_saveFilterIndex - 1, filters.front()));
    dialog->selectFile(m_texts->text(Lang::TextKey::UntitledName));
    connect(dialog, &QDialog::finished, this, [this, dialog, filters, picture](int result) {
        if (result != QDialog::Accepted)
            return;
        // The chosen filter is remembered 1-based; a filter not in the list gives -1 + 1 = 0, so
        // the next dialog starts on the first filter.
        m_saveFilterIndex = static_cast<int>(filters.indexOf(dialog->selectedNameFilter())) + 1;
        const QString path = dialog->selectedFiles().value(0);
        if (path.isEmpty())
            return;
        // The free function, not this member, writes the file, with the same 1-based filter index;
        // a returned failure names the file and the reason.
        if (const std::optional<SaveFailure> failure = glanzer::saveCapture(picture, path, m_saveFilterIndex))
            showSaveFailure(failure->file, failure->reason);
    });
    m_saveDialog = dialog;
    dialog->open();
}

void MainWindow::showSaveFailure(const QString& file, const QString& reason) {
    const QString sentence = m_texts->text(Lang::TextKey::SaveFailure);
    auto* box =
        new QMessageBox(QMessageBox::Warning, windowTitle(),
                        sentence + QStringLiteral("\n%1\n\n%2")
                                       .arg(QDir::toNativeSeparators(file),
                                            SystemError::inLanguage(reason, m_texts->locale().name())),
                        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("saveFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the box window-modal and returns at once.
    box->open();
}

void MainWindow::printCapture() {
    if (!m_capture->isPresent())
        return;
    if (m_printDialog && m_printDialog->isVisible()) {
        m_printDialog->raise();
        m_printDialog->activateWindow();
        return;
    }
    // The picture shown now is the one printed, whatever is captured while the dialog is open.
    const QImage picture = outgoingPicture();
    // With no printer installed the dialog still offers printing to a PDF file. The printer
    // lives as long as the dialog that sets it up.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), this);
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [printer, picture](int result) {
        // Printing happens only when the dialog is accepted, with the picture taken when the
        // dialog opened.
        if (result == QDialog::Accepted)
            printFitted(*printer, picture);
    });
    m_printDialog = dialog;
    dialog->open();
}

void MainWindow::copyCapture() {
    if (!m_capture->isPresent())
        return;
    // A null result means the picture could not be turned into clipboard data.
    std::unique_ptr<QMimeData> forms = clipboardForms(outgoingPicture());
    if (!forms) {
        showMessage(QStringLiteral("copyFailed"), m_texts->text(Lang::TextKey::ClipboardRefused));
        return;
    }
    // The clipboard takes the data; it deletes it at once when it cannot become its owner.
    const QPointer<QMimeData> data = forms.release();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    // A QPointer that became null, or a clipboard holding other data, both mean the copy did not
    // take.
    if (data.isNull() || clipboard->mimeData() != data.data())
        showMessage(QStringLiteral("copyFailed"), m_texts->text(Lang::TextKey::ClipboardRefused));
}

void MainWindow::showMessage(const QString& name, const QString& text) {
    // Window-modal and deleted on close; the name lets each kind of message be found.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::openMailDialog() {
    if (!m_capture->isPresent())
        return;
    // One dialog at a time: two would send the same capture twice.
    if (m_mail) {
        m_mail->raise();
        m_mail->activateWindow();
        return;
    }
    // The dialog sends the picture shown when it opened, whatever is captured meanwhile.
    m_mail = new MailDialog(
        m_mailSettings, [picture = outgoingPicture()] { return picture; }, *m_texts, this);
    m_mail->setSecretStore(m_backends.secrets.get());
    // A certificate the user trusts is written to the settings and kept in the in-memory mail
    // settings for the next dialog.
    connect(m_mail, &MailDialog::certificateTrusted, this, [this](const TrustedCertificate& certificate) {
        m_settings.write(Settings::mailTrustedCertificate, MailConnection::storedCertificate(certificate));
        m_mailSettings.trustedCertificate = certificate;
    });
    m_mail->show();
}

void MainWindow::openOptions() {
    // One dialog at a time: opening it again brings the open one forward.
    if (!m_options) {
        m_options = new OptionsDialog(m_settings, *m_texts, this);
        // The hint below the combination differs when the shortcut comes from the desktop and when
        // the program binds it through its shortcut backend; with neither, no hint is added.
        if (m_backends.shortcutFromDesktop)
            m_options->addBelowCombination(new DesktopShortcutHint(*m_texts));
        else if (m_backends.shortcut)
            m_options->addBelowCombination(new DesktopShortcutHint(*m_texts, DesktopShortcutHint::Bound));
        if (desktopOwnsShortcut())
            m_options->setCombinationFromDesktop();
        m_options->setSecretStore(m_backends.secrets.get());
        // applyTexts runs after setCombination, so the capture entry shows the new keys.
        connect(m_options, &OptionsDialog::combinationChosen, this,
                [this](const KeyCombination& combination) {
                    setCombination(combination);
                    applyTexts();
                });
        connect(m_options, &OptionsDialog::mailSettingsStored, this, [this] {
            // Settings stored from the options reach an open mail dialog too.
            m_mailSettings = MailConnection::read(m_settings);
            if (m_mail)
                m_mail->setSettings(m_mailSettings);
        });
    }
    m_options->show();
    m_options->raise();
    m_options->activateWindow();
}

QString MainWindow::helpPagePath() const {
    const QString french = Lang::frenchText(Lang::TextKey::HelpPage);
    const QString page = m_texts->text(Lang::TextKey::HelpPage);
    // A file name only: the language file cannot send the browser elsewhere.
    QString path = QFileInfo(page).fileName() == page ? Lang::findShippedFile(page) : QString();
    // The French guide stands in for a language that has none.
    return path.isEmpty() ? Lang::findShippedFile(french) : path;
}

void MainWindow::openHelp() {
    const QString path = helpPagePath();
    // Success ends here; the warning covers both a missing page and a refused open.
    if (!path.isEmpty() && m_backends.desktop->openUrl(QUrl::fromLocalFile(path)))
        return;
    // When no file was found, the message names the page text; otherwise it names the path that
    // failed to open.
    const QString page =
        path.isEmpty() ? m_texts->text(Lang::TextKey::HelpPage) : QDir::toNativeSeparators(path);
    auto* box =
        new QMessageBox(QMessageBox::Warning, windowTitle(),
                        m_texts->text(Lang::TextKey::HelpFailure) + u'\n' + page, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("helpFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::openAbout() {
    // One About box at a time: a second "A propos" brings the open one to the front.
    if (!m_about) {
        // The texts are taken from the language selected when the box is built.
        AboutTexts texts;
        const auto translate = [this](QString& text, Lang::TextKey key) { text = m_texts->text(key); };
        translate(texts.description, Lang::TextKey::AboutDescription);
        translate(texts.webSite, Lang::TextKey::WebSite);
        translate(texts.mail, Lang::TextKey::MailAddress);
        translate(texts.systemInfo, Lang::TextKey::SystemInfo);
        translate(texts.systemInfoUnavailable, Lang::TextKey::SystemInfoUnavailable);
        m_about = new AboutBox(windowTitle(), *m_backends.desktop, this, texts);
        // Deleted when closed, so the next request builds a new box in the current language.
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The first close is refused and asks; answering Ok sets m_exitConfirmed and calls close()
    // again, which comes back here and passes.
    if (!m_exitConfirmed) {
        // The window stays until the question is answered with Ok.
        event->ignore();
        askToExit();
        return;
    }
    // Cleared so that a later close asks again.
    m_exitConfirmed = false;
    // The send may have ended while the question showed.
    if (m_mail && m_mail->isSending())
        m_mail->abandonSend();
    // Every extra window that may be open is closed; null entries are skipped.
    const QList<QPointer<QWidget>> windows = {m_sequence->regionOverlay(), m_options.data(),
                                              m_fullScreen.data(), m_mail.data(), m_about.data()};
    for (const QPointer<QWidget>& window : windows)
        if (window)
            window->close();
    event->accept();
}

void MainWindow::askToExit() {
    // Only one question at a time: a second request raises the visible one.
    if (m_exitQuestion && m_exitQuestion->isVisible()) {
        m_exitQuestion->raise();
        m_exitQuestion->activateWindow();
        return;
    }
    const QString title = m_texts->text(Lang::TextKey::Confirmation);
    // A send in progress is the one thing quitting would lose: the question names it.
    const bool sending = m_mail && m_mail->isSending();
    const QString prompt =
        sending ? m_texts->text(Lang::TextKey::StopSendQuestion) : m_texts->text(Lang::TextKey::QuitQuestion);
    auto* box =
        new QMessageBox(QMessageBox::Question, title, prompt, QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName(QLatin1String(sending ? "stopSendConfirmation" : "exitConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer but Ok leaves the window open.
    connect(box, &QDialog::finished, this, [this](int answer) {
        if (answer != QMessageBox::Ok)
            return;
        m_exitConfirmed = true;
        close();
    });
    m_exitQuestion = box;
    box->open();
}

} // namespace glanzer
