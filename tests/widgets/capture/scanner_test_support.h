#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QPushButton;
class QWidget;

// Scanning through SANE's test backend, and playing the user in the scanner's dialogs.
namespace ScannerTest {

// The scanner worker built with the tests.
QString worker();

// A stand-in for the worker: a shell script running `body`, with the program's socket on
// descriptor 3, the real worker in $WORKER and a folder of its own in $HERE. Its path.
QString fakeWorker(const QString& body);
// The folder of the fake workers: a fake writes there what the test waits for.
QString fakeFolder();

// A private SANE configuration: the fixture's test backend with some lines of the test
// backend's own configuration added (later lines win). SANE reads SANE_CONFIG_DIR once per
// process, so every configuration is written into the same folder; each start of SANE then
// reads the files afresh.
void configureSane(const QStringList& extra = {}, const QString& fixture = QStringLiteral("test"));

QPushButton* buttonLabelled(QWidget* window, const QString& text);

// Acts on each dialog of a script as it shows, in order, and answers every scanner message
// box with OK, keeping its text and title.
class User : public QObject {
public:
    // An action returns true once its dialog is dealt with.
    using Action = std::function<bool(QWidget*)>;

    User();

    User& then(const QString& dialog, Action action);
    // Clicks the button labelled `text` of the dialog.
    User& click(const QString& dialog, const QString& text);

    const QStringList& messages() const { return m_messages; }
    // Whether no message box waits for its OK.
    bool answeredAll() const;
    const QStringList& titles() const { return m_titles; }
    bool done() const { return m_steps.empty(); }

private:
    void look();

    struct Step {
        QString dialog;
        Action action;
    };
    std::deque<Step> m_steps;
    QStringList m_messages;
    QStringList m_titles;
    QTimer m_timer;
};

// Sets a choice of the device's settings dialog, then starts the scan.
User::Action scanWith(const QString& setting, const QString& value);
// Clicks Annuler on the progress dialog once it shows page `page` or a later one.
User::Action cancelOnPage(int page);

// Lets events run until `condition` holds, for 20 seconds at most; whether it holds.
bool waitFor(const std::function<bool()>& condition);

// Slow pages: a few bytes at a time, each after a pause.
QStringList slowPages(int bytesPerRead, int microsecondsPerRead);
// A page that does not end while a test acts on it (a byte every fifth of a second, for
// hours): what the test does during the page does not hang on how soon it sees the page's
// window, however loaded the machine.
QStringList endlessPage();

// Decodes an image file with ImageMagick, independent of the program.
QImage decoded(const QByteArray& bytes, const QString& format);
// The page scanimage gets from the test backend configured now.
QImage scanimagePage();
// Where two pictures first differ, empty when they are equal, to make a failure readable.
QString firstDifference(const QImage& a, const QImage& b);

} // namespace ScannerTest
