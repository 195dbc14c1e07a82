/*
 * Provides the helpers the scanner tests share: paths to the real and fake workers, a private SANE
 * configuration, a wait that keeps events running, a User that plays a person in the scanner's
 * dialogs, and reference pictures from scanimage and ImageMagick. User polls every 5 ms. It
 * answers a scanner message box first; otherwise it runs the front step of its script on the
 * matching visible window, and drops that step only when the action reports it is done. The fake
 * workers and their files live in one temporary folder for the whole process.
 */
#include "tests/widgets/capture/scanner_test_support.h"

#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace ScannerTest {

namespace {

// Returns the first visible top-level widget with this object name; hidden ones, such as closed
// dialogs, are skipped.
QWidget* shownWindow(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName)
            return w;
    return nullptr;
}

} // namespace

QString worker() {
    return QStringLiteral(GLANZER_SCANNER_WORKER);
}

QString fakeFolder() {
    // One folder for the whole process, made on first use and removed at exit.
    static QTemporaryDir dir;
    return dir.path();
}

QString fakeWorker(const QString& body) {
    // Numbers the scripts so that a fake still running is never overwritten by the next one.
    static int made = 0;
    const QString path = fakeFolder() + QStringLiteral("/worker%1.sh").arg(++made);
    QFile script(path);
    // Returns an empty path when the script cannot be written.
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // A shell header sets WORKER and HERE for the body.
    script.write("#!/bin/sh\nWORKER='" + worker().toUtf8() + "'\nHERE='" + fakeFolder().toUtf8() + "'\n" +
                 body.toUtf8() + '\n');
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 20000);
}

void configureSane(const QStringList& extra, const QString& fixture) {
    static QTemporaryDir dir;
    qputenv("SANE_CONFIG_DIR", dir.path().toUtf8());
    const QString from = TestEnv::fixturesDir() + QStringLiteral("/scanner/") + fixture;
    for (const char* name : {"dll.conf", "test.conf"}) {
        // QFile::copy does not overwrite an existing file, so the old one is removed first.
        QFile::remove(dir.filePath(QLatin1String(name)));
        QFile::copy(from + u'/' + QLatin1String(name), dir.filePath(QLatin1String(name)));
    }
    QFile conf(dir.filePath(QStringLiteral("test.conf")));
    if (conf.open(QIODevice::Append))
        conf.write(extra.join(u'\n').toUtf8() + '\n');
}

QPushButton* buttonLabelled(QWidget* window, const QString& text) {
    // Searches all descendants and returns the first button with exactly this text, or nullptr.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

User::User() {
    connect(&m_timer, &QTimer::timeout, this, &User::look);
    m_timer.start(5);
}

User& User::then(const QString& dialog, Action action) {
    m_steps.push_back({dialog, std::move(action)});
    return *this;
}

User& User::click(const QString& dialog, const QString& text) {
    return then(dialog, [text](QWidget* w) {
        QPushButton* b = buttonLabelled(w, text);
        if (b == nullptr)
            return false;
        b->click();
        return true;
    });
}

bool User::answeredAll() const {
    return shownWindow(QStringLiteral("scannerMessage")) == nullptr;
}

void User::look() {
    // A message box is answered before any step, and that look does nothing else.
    if (QWidget* box = shownWindow(QStringLiteral("scannerMessage"))) {
        auto* message = qobject_cast<QMessageBox*>(box);
        m_messages << message->text();
        m_titles << message->windowTitle();
        message->button(QMessageBox::Ok)->click();
        return;
    }
    if (m_steps.empty())
        return;
    // Only the front step is tried; an action that returns false leaves the step to be tried again
    // on the next look.
    if (QWidget* w = shownWindow(m_steps.front().dialog); w && m_steps.front().action(w))
        m_steps.pop_front();
}

User::Action scanWith(const QString& setting, const QString& value) {
    return [setting, value](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>(setting);
        // Returns false until the choice exists, since the dialog may fill in later.
        if (combo == nullptr || combo->findText(value) < 0)
            return false;
        combo->setCurrentText(value);
        buttonLabelled(w, QStringLiteral("Numériser"))->click();
        return true;
    };
}

User::Action cancelOnPage(int page) {
    return [page](QWidget* w) {
        // Reads the number from a label such as "page 3…".
        static const QRegularExpression shown(QStringLiteral("page (\\d+)…"));
        const QRegularExpressionMatch match =
            shown.match(w->findChild<QLabel*>(QStringLiteral("page"))->text());
        // A later page: the one asked for came and went between two looks.
        if (!match.hasMatch() || match.captured(1).toInt() < page)
            return false;
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    };
}

QStringList slowPages(int bytesPerRead, int microsecondsPerRead) {
    return {QStringLiteral("read-limit true"), QStringLiteral("read-limit-size %1").arg(bytesPerRead),
            QStringLiteral("read-delay true"),
            QStringLiteral("read-delay-duration %1").arg(microsecondsPerRead)};
}

QStringList endlessPage() {
    // One byte every 200000 µs.
    return slowPages(1, 200000);
}

QImage decoded(const QByteArray& bytes, const QString& format) {
    QProcess convert;
    // ImageMagick reads the image from stdin and writes PNG to stdout.
    convert.start(QStringLiteral("convert"), {format + QStringLiteral(":-"), QStringLiteral("png:-")});
    convert.write(bytes);
    convert.closeWriteChannel();
    convert.waitForFinished(30000);
    // An empty output gives a null image.
    return QImage::fromData(convert.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

QImage scanimagePage() {
    QProcess scan;
    scan.start(QStringLiteral("scanimage"),
               {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm")});
    scan.waitForFinished(60000);
    return decoded(scan.readAllStandardOutput(), QStringLiteral("pnm"));
}

QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 against %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    // Goes row by row and reports the first differing pixel with both values in hex, for example
    // (3,0): ff000000 against ffffffff.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

} // namespace ScannerTest
