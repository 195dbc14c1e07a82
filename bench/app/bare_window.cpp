// The same widgets as Glanzer's main window, with none of its logic: the start-up floor.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("Fichier"));
    // An entry of "-" becomes a separator; the conditional only picks which of the two calls runs,
    // and its value is dropped.
    for (const char* entry : {"Commencer la capture", "-", "Enregistrer", "Imprimer", "-", "Quitter"})
        entry[0] == '-' ? file->addSeparator() : file->addAction(QString::fromUtf8(entry));
    bar->addAction(QStringLiteral("Options"));
    bar->addMenu(QStringLiteral("Langue"))->addAction(QStringLiteral("Français"));
    QMenu* help = bar->addMenu(QStringLiteral("?"));
    help->addAction(QStringLiteral("Aide"));
    help->addAction(QStringLiteral("A propos"));

    // The client area is placed by fixed geometry, not by layouts, inside a window 441 pixels
    // wide.
    auto* client = new QWidget;
    window.setCentralWidget(client);
    auto* toolbar = new QToolBar(client);
    toolbar->setGeometry(0, 0, 441, 40);
    for (const char* theme : {"camera-photo", "edit-clear", "document-save", "document-print", "mail-send",
                              "help-contents", "application-exit"})
        toolbar->addAction(QIcon::fromTheme(QLatin1String(theme)), QString());
    auto* tabs = new QTabBar(client);
    tabs->addTab(QStringLiteral("Captures"));
    tabs->addTab(QStringLiteral("Visualisation de la Capture"));
    tabs->setGeometry(8, 48, 433, tabs->sizeHint().height());
    auto* frame = new QGroupBox(QStringLiteral("Type de captures"), client);
    frame->setGeometry(16, 80, 417, 297);
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QStringLiteral("Capture %1").arg(i), frame);
        option->setGeometry(64, 40 + 56 * i, 329, 25);
        auto* icon = new QLabel(frame);
        icon->setGeometry(16, 37 + 55 * i, 32, 32);
    }
    // The viewer frame takes the same rectangle as the capture frame and stays hidden; the tab bar
    // is not connected to switch between them.
    auto* viewer = new QGroupBox(QStringLiteral("Visualisation de la Capture"), client);
    viewer->setGeometry(16, 80, 417, 297);
    viewer->hide();
    new QScrollBar(Qt::Vertical, viewer);
    new QScrollBar(Qt::Horizontal, viewer);
    // Three combo boxes and a tree are created only to be hidden: their construction is paid at
    // start-up, but they never show.
    for (int i = 0; i < 3; ++i)
        (new QComboBox(&window))->hide();
    (new QTreeWidget(&window))->hide();
    window.setStatusBar(new QStatusBar);
    // The height is the menu bar's own hint plus 410 pixels for the client area and the status
    // bar, and the user cannot resize the window.
    window.setFixedSize(441, window.menuBar()->sizeHint().height() + 410);
    window.show();
    return QApplication::exec();
}
