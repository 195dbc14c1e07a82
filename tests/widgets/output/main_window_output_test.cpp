/*
 * Drives the main window's save and print commands as a user would, with one on-screen capture
 * present from SetUp. Each test triggers a command, finds the dialog it opened with openDialog,
 * records what it offers in a Seen, and answers it. It then checks the files written, decoding
 * them with external decoders, and any message box. The test relies on trigger returning while the
 * dialog stays open, because the answer is only given afterwards. The settings file is removed
 * before and after each test, so filters remembered by one test never reach the next.
 */
#include "app/main_window.h"
#include "tests/unit/output/image_tools.h"
#include "viewer/current_capture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace glanzer;

namespace {

using ImageTools::entries;
using ImageTools::readFile;

// What a dialog showed when the test answered it.
struct Seen {
    // Stays false when no dialog was found, so ASSERT_TRUE(shown) catches a command that opened
    // nothing.
    bool shown = false;
    QString objectName;
    QStringList filters;
    QString selectedFilter;
    QString fileName;
    // Title and text joined by '|', so one string holds both for the checks at the failure test.
    QString message;
};

// The window's open dialog of type T, if any: a closed one may still wait for its deletion.
template <typename T> T* openDialog(QWidget& window) {
    // findChildren also returns hidden dialogs that wait for deletion, so only the first visible
    // one counts.
    for (T* dialog : window.findChildren<T*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

class MainWindowOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, a filter remembered in an earlier run, such as PNG, would break the BMP
        // default expected for a first save.
        QFile::remove(SettingsStore::defaultFilePath());
        window.load();
        window.show();
        // Each test begins with a capture present, so the commands open their dialogs unless a
        // test removes it.
        window.currentCapture().set(ImageTools::screenshot());
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    QAction* action(const char* name) {
        auto* found = window.findChild<QAction*>(QLatin1String(name));
        // EXPECT rather than ASSERT because the function returns a value, and ASSERT macros only
        // work in void functions; the name tells which lookup failed.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void save() { action("saveAction")->trigger(); }
    void print() { action("printAction")->trigger(); }
    const QImage& picture() { return *window.currentCapture().picture(); }

    // The save dialog the command opened: records what it offers, then `answer` acts on it.
    void onSaveDialog(Seen* seen, const std::function<void(QFileDialog*)>& answer) {
        // With no dialog open, seen is left untouched and answer is never called.
        auto* dialog = openDialog<QFileDialog>(window);
        if (dialog == nullptr)
            return;
        seen->shown = true;
        seen->objectName = dialog->objectName();
        seen->filters = dialog->nameFilters();
        seen->selectedFilter = dialog->selectedNameFilter();
        // value(0) gives an empty string when nothing is selected; only the bare name is kept,
        // without the directory.
        seen->fileName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        // The answer runs after recording, so seen holds what the command offered and not what the
        // answer changed.
        answer(dialog);
    }

    // As a user would: the dialog's own Save button.
    static void clickSave(QFileDialog* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // A failed ASSERT here returns from clickSave only; the caller goes on and its own checks
        // fail.
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Save)->click();
    }

    // filterIndex is one-based: 2 picks the second entry, "Fichiers Compuserve (*.gif)"; an index
    // past the end gives an empty filter name.
    static std::function<void(QFileDialog*)> choose(const QString& path, int filterIndex) {
        return [path, filterIndex](QFileDialog* dialog) {
            // The directory is set first, so the bare file name given next resolves inside the
            // temporary directory.
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->selectNameFilter(dialog->nameFilters().value(filterIndex - 1));
            dialog->selectFile(QFileInfo(path).fileName());
            clickSave(dialog);
        };
    }

    // The message box open over the window, if any, answered with Ok after its text is recorded.
    void onMessageBox(Seen* seen) {
        auto* box = openDialog<QMessageBox>(window);
        if (box == nullptr)
            return;
        seen->shown = true;
        seen->objectName = box->objectName();
        seen->message = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    }

    // Built before dir, because members are constructed in declaration order.
    MainWindow window{createBackends()};
    QTemporaryDir dir;
};

TEST_F(MainWindowOutputTest, NoCaptureOpensNoDialog) {
    const struct {
        const char* what;
        std::function<void(MainWindow&)> leaveNoCapture;
    } cases[] = {
        {"erased", [](MainWindow& w) { w.eraseCapture(); }},
        {"a grab that gave no picture", [](MainWindow& w) { w.currentCapture().set(QImage()); }},
    };
    for (const auto& c : cases) {
        // Restored at the start of each case, so the missing capture comes from that case alone.
        window.currentCapture().set(ImageTools::screenshot());
        c.leaveNoCapture(window);
        ASSERT_FALSE(window.currentCapture().isPresent()) << c.what;
        save();
        print();
        // QDialog covers file, print and message dialogs alike, so no dialog of any kind may be
        // open.
        EXPECT_EQ(openDialog<QDialog>(window), nullptr) << c.what;
    }
}

TEST_F(MainWindowOutputTest, DialogOffersTheFourFormatsAndRemembersTheLastOne) {
    Seen first;
    save();
    onSaveDialog(&first, choose(dir.filePath(QStringLiteral("premier.gif")), 2));
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.objectName, QStringLiteral("saveDialog"));
    EXPECT_EQ(first.filters, QStringList({"Fichiers Bitmap (*.bmp)", "Fichiers Compuserve (*.gif)",
                                          "Fichiers Jpg Images(*.jpg)", "Fichiers PNG (*.png)"}));
    // On a first save the default is the BMP entry and the name "Sans_Nom".
    EXPECT_EQ(first.selectedFilter, QStringLiteral("Fichiers Bitmap (*.bmp)"));
    EXPECT_EQ(first.fileName, QStringLiteral("Sans_Nom"));
    // The name already ends in .gif, so only that single file is expected.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("premier.gif")});
    // GIF is lossy here, so a PSNR of at least 35 dB against the giflib decoding is accepted.
    EXPECT_GE(ImageTools::psnr(picture(), ImageTools::decodeWithGiflib(dir.filePath("premier.gif"))), 35.0);
    EXPECT_EQ(openDialog<QDialog>(window), nullptr) << "the dialog is gone";

    // The next time the GIF entry is selected and the name is back to Sans_Nom; accepting
    // it as it stands gives the BMP "Sans_Nom" and the GIF "Sans_Nom.gif".
    Seen second;
    save();
    // Accepts the remembered filter and the default name as they stand.
    onSaveDialog(&second, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        clickSave(d);
    });
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(second.selectedFilter, QStringLiteral("Fichiers Compuserve (*.gif)"));
    EXPECT_EQ(second.fileName, QStringLiteral("Sans_Nom"));
    EXPECT_EQ(entries(dir.path()), QStringList({"Sans_Nom", "Sans_Nom.gif", "premier.gif"}));

    // The toolbar button opens the same dialog; a second command while it is open opens no other.
    Seen third;
    // The toolbar action and the menu action are both triggered while the dialog is open; exactly
    // one visible file dialog must result.
    action("saveButton")->trigger();
    save();
    const QList<QFileDialog*> dialogs = window.findChildren<QFileDialog*>();
    EXPECT_EQ(std::count_if(dialogs.begin(), dialogs.end(), [](QFileDialog* d) { return d->isVisible(); }),
              1);
    // Third entry, JPG: a name with an apostrophe, an accented letter and no extension.
    onSaveDialog(&third, choose(dir.filePath(QStringLiteral("photo d'écran")), 3));
    ASSERT_TRUE(third.shown);
    // JPEG is lossy, so the threshold is lower: 30 dB against the djpeg decoding.
    EXPECT_GE(ImageTools::psnr(picture(), ImageTools::decodeWithDjpeg(dir.filePath("photo d'écran"))), 30.0);
    Seen fourth;
    save();
    // Rejecting only reveals the remembered filter; nothing is written.
    onSaveDialog(&fourth, [](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(fourth.selectedFilter, QStringLiteral("Fichiers Jpg Images(*.jpg)"));

    // The fourth entry writes the picture exactly, as PNG, under the name as given.
    Seen fifth;
    save();
    onSaveDialog(&fifth, choose(dir.filePath(QStringLiteral("sans perte")), 4));
    ASSERT_TRUE(fifth.shown);
    // An infinite PSNR means zero mean squared error, that is, every pixel identical.
    EXPECT_TRUE(std::isinf(
        ImageTools::psnr(picture(), ImageTools::decodeWithImageMagick(dir.filePath("sans perte")))));
    Seen sixth;
    save();
    onSaveDialog(&sixth, [](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(sixth.selectedFilter, QStringLiteral("Fichiers PNG (*.png)"));
    // The JPG and PNG files keep their names without an added extension.
    EXPECT_EQ(entries(dir.path()),
              QStringList({"Sans_Nom", "Sans_Nom.gif", "photo d'écran", "premier.gif", "sans perte"}));
}

TEST_F(MainWindowOutputTest, CancelWritesNothingAndSaysNothing) {
    Seen seen, message;
    save();
    // The dialog is pointed at the temporary directory before cancelling, so a stray write would
    // show up in it.
    onSaveDialog(&seen, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        d->reject();
    });
    // Any message box would be recorded here; none must be found.
    onMessageBox(&message);
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(message.shown);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(MainWindowOutputTest, FailedWriteShowsOneMessageAndKeepsTheCapture) {
    // A directory named capture.gif makes writing a file under that name fail with EISDIR.
    QDir(dir.path()).mkdir(QStringLiteral("capture.gif"));
    Seen seen, message;
    save();
    // The BMP name with the GIF entry: the test expects the failure to name capture.gif, while
    // capture.bmp is still written.
    onSaveDialog(&seen, choose(dir.filePath(QStringLiteral("capture.bmp")), 2));
    onMessageBox(&message);
    ASSERT_TRUE(message.shown);
    EXPECT_EQ(message.objectName, QStringLiteral("saveFailure"));
    EXPECT_TRUE(message.message.startsWith(QStringLiteral("Glanzer|")));
    EXPECT_TRUE(message.message.contains(dir.filePath(QStringLiteral("capture.gif"))))
        << message.message.toStdString();
    // The system's own text for EISDIR, in the local encoding, must appear in the message.
    EXPECT_TRUE(message.message.contains(QString::fromLocal8Bit(std::strerror(EISDIR))));
    EXPECT_EQ(openDialog<QDialog>(window), nullptr) << "one message only";
    ASSERT_TRUE(window.currentCapture().isPresent());
    // A failed write leaves the capture exactly as it was.
    EXPECT_EQ(picture(), ImageTools::screenshot());
    EXPECT_EQ(entries(dir.path()), QStringList({"capture.bmp", "capture.gif"}));
}

TEST_F(MainWindowOutputTest, SaveWritesThePictureShownWhenTheDialogOpened) {
    const QImage shown = picture();
    const struct {
        const char* what;
        std::function<void(MainWindow&)> meanwhile;
    } cases[] = {
        {"another capture", [](MainWindow& w) { w.currentCapture().set(ImageTools::photoLike(64, 48)); }},
        {"a capture under way", [](MainWindow& w) { w.currentCapture().clear(); }},
        {"erased", [](MainWindow& w) { w.eraseCapture(); }},
    };
    for (const auto& c : cases) {
        // Restored for each case, because the previous case's meanwhile step changed it.
        window.currentCapture().set(shown);
        // Each case writes its own PNG, named after its description.
        const QString path = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".png"));
        save();
        // The change happens after the dialog opened but before it is answered.
        c.meanwhile(window);
        Seen seen;
        onSaveDialog(&seen, choose(path, 4));
        ASSERT_TRUE(seen.shown) << c.what;
        // The file must match the picture from the moment the dialog opened, whatever the capture
        // became since.
        EXPECT_TRUE(std::isinf(ImageTools::psnr(shown, ImageTools::decodeWithImageMagick(path)))) << c.what;
    }
}

// Drives the print dialog the command opened as a user would: notes the destinations it
// offers, types the PDF file's name, then presses Print or Cancel.
void answerPrintDialog(QWidget& window, QStringList* offered, const QString& pdf,
                       QDialogButtonBox::StandardButton press) {
    auto* dialog = openDialog<QPrintDialog>(window);
    // ASSERT in a void function returns at once when the command opened no print dialog.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("printDialog"));
    // These lookups depend on the object names of the print dialog's own child widgets, so their
    // presence is asserted before use.
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(printers && fileName && buttons);
    // Appended, so the list gathers destinations across calls.
    for (int i = 0; i < printers->count(); ++i)
        *offered << printers->itemText(i);
    fileName->setText(pdf);
    buttons->button(press)->click();
}

// The page of a PDF file as pdftoppm draws it.
QImage rasterised(const QString& pdf) {
    // No output prefix is given, so the PNG bytes come back from run and are decoded in memory at
    // 30 dpi.
    return QImage::fromData(ImageTools::run(QStringLiteral("pdftoppm"),
                                            {QStringLiteral("-r"), QStringLiteral("30"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf}),
                            "PNG");
}

// How many pixels of `page` are within a few levels of `colour`.
int pixelsOf(const QImage& page, QRgb colour) {
    // A pixel counts when every channel differs by less than 40: (230, 10, 10) matches red (255,
    // 0, 0) with differences 25, 10, 10.
    int count = 0;
    // Converted so that pixel() gives RGB values whatever format the rasteriser produced.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                ++count;
        }
    return count;
}

TEST_F(MainWindowOutputTest, PrintCancelPrintsNothingAndNoPrinterStillPrintsToPdf) {
    const QString pdf = dir.filePath(QStringLiteral("sortie.pdf"));
    QStringList offered;
    print();
    answerPrintDialog(window, &offered, pdf, QDialogButtonBox::Cancel);
    // Cancel must leave no file behind.
    EXPECT_FALSE(QFile::exists(pdf));
    // No printer is installed on the test machines: printing to a file is what is offered, in the
    // language Qt's texts were loaded for.
    EXPECT_TRUE(offered.contains(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")))
        << offered.join(u',').toStdString();

    // The toolbar route opens the same dialog; offered keeps growing but is not checked again.
    action("printButton")->trigger();
    answerPrintDialog(window, &offered, pdf, QDialogButtonBox::Ok);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    file.close();

    // The file is removed before printing with no capture, so the check after it proves nothing
    // was written.
    window.eraseCapture();
    QFile::remove(pdf);
    print();
    EXPECT_EQ(openDialog<QDialog>(window), nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(MainWindowOutputTest, PrintPrintsThePictureShownWhenTheDialogOpened) {
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(red.size(), QImage::Format_RGB32);
    blue.fill(Qt::blue);
    window.currentCapture().set(red);
    const QString pdf = dir.filePath(QStringLiteral("rouge.pdf"));
    QStringList offered;
    print();
    // Swapped after the dialog opened: the page must show the red picture, not the blue one.
    window.currentCapture().set(blue);
    answerPrintDialog(window, &offered, pdf, QDialogButtonBox::Ok);
    const QImage page = rasterised(pdf);
    ASSERT_FALSE(page.isNull());
    // More than 1000 red pixels at 30 dpi, and not one blue pixel.
    EXPECT_GT(pixelsOf(page, qRgb(255, 0, 0)), 1000);
    EXPECT_EQ(pixelsOf(page, qRgb(0, 0, 255)), 0);
}

} // namespace
