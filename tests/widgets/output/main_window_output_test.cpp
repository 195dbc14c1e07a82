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
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using ImageTools::entries;
using ImageTools::readFile;

// What a modal dialog showed when the test answered it.
struct Seen {
    bool shown = false;
    QString objectName;
    QStringList filters;
    QString selectedFilter;
    QString fileName;
    QString message;
};

class MainWindowOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        window.load();
        window.show();
        window.currentCapture().set(ImageTools::screenshot());
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    QAction* action(const char* name) {
        auto* found = window.findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void save() { action("saveAction")->trigger(); }
    void print() { action("printAction")->trigger(); }
    const QImage& picture() { return *window.currentCapture().picture(); }

    // Once the save dialog is up: records what it offers, then `answer` acts on it.
    static void onSaveDialog(Seen* seen, std::function<void(QFileDialog*)> answer) {
        QTimer::singleShot(0, [seen, answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen->shown = true;
            seen->objectName = dialog->objectName();
            seen->filters = dialog->nameFilters();
            seen->selectedFilter = dialog->selectedNameFilter();
            seen->fileName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            answer(dialog);
        });
    }

    // As a user would: the dialog's own Save button.
    static void clickSave(QFileDialog* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Save)->click();
    }

    static std::function<void(QFileDialog*)> choose(const QString& path, int filterIndex) {
        return [path, filterIndex](QFileDialog* dialog) {
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->selectNameFilter(dialog->nameFilters().value(filterIndex - 1));
            dialog->selectFile(QFileInfo(path).fileName());
            clickSave(dialog);
        };
    }

    // Answers the first message box that shows within the save, whenever it comes, recording its text.
    void onMessageBox(Seen* seen) {
        QObject::connect(&messageBoxPoll, &QTimer::timeout, &messageBoxPoll, [this, seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messageBoxPoll.stop();
                seen->shown = true;
                seen->objectName = box->objectName();
                seen->message = box->windowTitle() + u'|' + box->text();
                box->accept();
            }
        });
        messageBoxPoll.start(10);
    }

    MainWindow window{createBackends()};
    QTemporaryDir dir;
    QTimer messageBoxPoll;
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
        window.currentCapture().set(ImageTools::screenshot());
        c.leaveNoCapture(window);
        ASSERT_FALSE(window.currentCapture().isPresent()) << c.what;
        Seen seen;
        onSaveDialog(&seen, [](QFileDialog* d) { d->reject(); });
        save();
        QApplication::processEvents();
        EXPECT_FALSE(seen.shown) << c.what;
    }
}

TEST_F(MainWindowOutputTest, DialogOffersTheFourFormatsAndRemembersTheLastOne) {
    Seen first;
    onSaveDialog(&first, choose(dir.filePath(QStringLiteral("premier.gif")), 2));
    save();
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.objectName, QStringLiteral("saveDialog"));
    EXPECT_EQ(first.filters, QStringList({"Fichiers Bitmap (*.bmp)", "Fichiers Compuserve (*.gif)",
                                          "Fichiers Jpg Images(*.jpg)", "Fichiers PNG (*.png)"}));
    EXPECT_EQ(first.selectedFilter, QStringLiteral("Fichiers Bitmap (*.bmp)"));
    EXPECT_EQ(first.fileName, QStringLiteral("Sans_Nom"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("premier.gif")});
    EXPECT_GE(ImageTools::psnr(picture(), ImageTools::decodeWithGiflib(dir.filePath("premier.gif"))), 35.0);

    // The next time the GIF entry is selected and the name is back to Sans_Nom; accepting
    // it as it stands gives the BMP "Sans_Nom" and the GIF "Sans_Nom.gif".
    Seen second;
    onSaveDialog(&second, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        clickSave(d);
    });
    save();
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(second.selectedFilter, QStringLiteral("Fichiers Compuserve (*.gif)"));
    EXPECT_EQ(second.fileName, QStringLiteral("Sans_Nom"));
    EXPECT_EQ(entries(dir.path()), QStringList({"Sans_Nom", "Sans_Nom.gif", "premier.gif"}));

    // The toolbar button opens the same dialog.
    Seen third;
    onSaveDialog(&third, choose(dir.filePath(QStringLiteral("photo d'écran")), 3));
    action("saveButton")->trigger();
    ASSERT_TRUE(third.shown);
    EXPECT_GE(ImageTools::psnr(picture(), ImageTools::decodeWithDjpeg(dir.filePath("photo d'écran"))), 30.0);
    Seen fourth;
    onSaveDialog(&fourth, [](QFileDialog* d) { d->reject(); });
    save();
    EXPECT_EQ(fourth.selectedFilter, QStringLiteral("Fichiers Jpg Images(*.jpg)"));

    // The fourth entry writes the picture exactly, as PNG, under the name as given.
    Seen fifth;
    onSaveDialog(&fifth, choose(dir.filePath(QStringLiteral("sans perte")), 4));
    save();
    ASSERT_TRUE(fifth.shown);
    EXPECT_TRUE(std::isinf(
        ImageTools::psnr(picture(), ImageTools::decodeWithImageMagick(dir.filePath("sans perte")))));
    Seen sixth;
    onSaveDialog(&sixth, [](QFileDialog* d) { d->reject(); });
    save();
    EXPECT_EQ(sixth.selectedFilter, QStringLiteral("Fichiers PNG (*.png)"));
    EXPECT_EQ(entries(dir.path()),
              QStringList({"Sans_Nom", "Sans_Nom.gif", "photo d'écran", "premier.gif", "sans perte"}));
}

TEST_F(MainWindowOutputTest, CancelWritesNothingAndSaysNothing) {
    Seen seen, message;
    onSaveDialog(&seen, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        d->reject();
    });
    onMessageBox(&message);
    save();
    QApplication::processEvents();
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(message.shown);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(MainWindowOutputTest, FailedWriteShowsOneMessageAndKeepsTheCapture) {
    QDir(dir.path()).mkdir(QStringLiteral("capture.gif"));
    Seen seen, message;
    onSaveDialog(&seen, [&](QFileDialog* d) {
        choose(dir.filePath(QStringLiteral("capture.bmp")), 2)(d);
        onMessageBox(&message);
    });
    save();
    ASSERT_TRUE(message.shown);
    EXPECT_EQ(message.objectName, QStringLiteral("saveFailure"));
    EXPECT_TRUE(message.message.startsWith(QStringLiteral("Glanzer|")));
    EXPECT_TRUE(message.message.contains(dir.filePath(QStringLiteral("capture.gif"))))
        << message.message.toStdString();
    EXPECT_TRUE(message.message.contains(QString::fromLocal8Bit(std::strerror(EISDIR))));
    ASSERT_TRUE(window.currentCapture().isPresent());
    EXPECT_EQ(picture(), ImageTools::screenshot());
    EXPECT_EQ(entries(dir.path()), QStringList({"capture.bmp", "capture.gif"}));
}

// Drives the print dialog as a user would: notes the destinations it offers, types the
// PDF file's name, then presses Print or Cancel.
void onPrintDialog(QStringList* offered, const QString& pdf, QDialogButtonBox::StandardButton press) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("printDialog"));
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers && fileName && buttons);
        for (int i = 0; i < printers->count(); ++i)
            *offered << printers->itemText(i);
        fileName->setText(pdf);
        buttons->button(press)->click();
    });
}

TEST_F(MainWindowOutputTest, PrintCancelPrintsNothingAndNoPrinterStillPrintsToPdf) {
    const QString pdf = dir.filePath(QStringLiteral("sortie.pdf"));
    QStringList offered;
    onPrintDialog(&offered, pdf, QDialogButtonBox::Cancel);
    print();
    EXPECT_FALSE(QFile::exists(pdf));
    // No printer is installed on the test machines: printing to a file is what is offered, in the
    // language Qt's texts were loaded for.
    EXPECT_TRUE(offered.contains(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")))
        << offered.join(u',').toStdString();

    onPrintDialog(&offered, pdf, QDialogButtonBox::Ok);
    action("printButton")->trigger();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    file.close();

    window.eraseCapture();
    QFile::remove(pdf);
    print(); // no dialog: a dialog here would block the test
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
