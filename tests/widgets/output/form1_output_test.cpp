/*
 * Drives Form1's save and print actions through their real modal dialogs. Each helper queues a
 * zero-delay timer before the blocking call. The timer fires once the dialog's own event loop
 * runs, records what the dialog offered into a Seen, and then answers as a user would. A message
 * box may open later, so onMessageBox polls for one instead. The settings file is deleted before
 * and after every test, so the remembered save format starts from its default, and presencecapture
 * "1" with a screenshot in Picture1 marks a capture as present.
 */
#include "app/form1.h"
#include "output/print_picture.h"
#include "tests/unit/output/image_tools.h"
#include "viewer/picture_box.h"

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
#include <functional>

namespace {

// Lists every entry, hidden and system ones included, sorted by name so that comparisons with
// expected lists are stable.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// What a modal dialog showed when the test answered it.
struct Seen {
    bool shown = false;
    QStringList filters;
    QString selectedFilter;
    QString fileName;
    QString message;
};

class Form1OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        form.Form_Load();
        form.show();
        form.Picture1->setPicture(ImageTools::screenshot());
        form.presencecapture = QStringLiteral("1");
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    // Once the save dialog is up: records what it offers, then `answer` acts on it.
    void onSaveDialog(Seen* seen, std::function<void(QFileDialog*)> answer) {
        // Runs on the first event-loop pass, which happens inside the save dialog's exec(). If no
        // file dialog is the active modal widget then, nothing is recorded and shown stays false.
        QTimer::singleShot(0, [seen, answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen->shown = true;
            seen->filters = dialog->nameFilters();
            seen->selectedFilter = dialog->selectedNameFilter();
            // Only the file-name part of the proposed path is kept, such as "Sans_Nom".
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

    // filterIndex counts from 1, in the order the dialog lists its filters. An index out of range
    // selects an empty filter name.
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
        // Polls every 10 ms because the box may open only after the file dialog has closed. The
        // first box found is recorded and accepted, and the timer stops so no later box is
        // touched.
        QObject::connect(&messageBoxPoll, &QTimer::timeout, &messageBoxPoll, [this, seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messageBoxPoll.stop();
                seen->shown = true;
                seen->message = box->windowTitle() + u'|' + box->text();
                box->accept();
            }
        });
        messageBoxPoll.start(10);
    }

    Form1 form;
    QTemporaryDir dir;
    QTimer messageBoxPoll;
};

TEST_F(Form1OutputTest, NoCaptureOpensNoDialog) {
    // Only the exact flag "1" counts as a capture. "0", an empty flag and "1" with a trailing
    // space all leave the dialog closed.
    for (const char* flag : {"0", "", "1 "}) {
        form.presencecapture = QString::fromLatin1(flag);
        Seen seen;
        onSaveDialog(&seen, [](QFileDialog* d) { d->reject(); });
        form.save();
        // Lets the queued timer fire and find no dialog, so it cannot carry over into the next
        // iteration.
        QApplication::processEvents();
        EXPECT_FALSE(seen.shown) << flag;
    }
}

TEST_F(Form1OutputTest, DialogOffersTheThreeFormatsAndRemembersTheLastOne) {
    Seen first;
    // Index 2 is the GIF filter, and the name already carries .gif.
    onSaveDialog(&first, choose(dir.filePath(QStringLiteral("premier.gif")), 2));
    form.save();
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.filters, QStringList({"Fichiers Bitmap (*.bmp)", "Fichiers Compuserve (*.gif)",
                                          "Fichiers Jpg Images(*.jpg)"}));
    EXPECT_EQ(first.selectedFilter, QStringLiteral("Fichiers Bitmap (*.bmp)"));
    EXPECT_EQ(first.fileName, QStringLiteral("Sans_Nom"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("premier.gif")});
    // The GIF is read back with giflib and must come within 35 dB PSNR of the shown picture.
    EXPECT_GE(
        ImageTools::psnr(form.Picture1->picture(), ImageTools::decodeWithGiflib(dir.filePath("premier.gif"))),
        35.0);

    // The next time the GIF entry is selected and the name is back to Sans_Nom; accepting
    // it as it stands gives the BMP "Sans_Nom" and the GIF "Sans_Nom.gif".
    Seen second;
    onSaveDialog(&second, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        clickSave(d);
    });
    form.save();
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(second.selectedFilter, QStringLiteral("Fichiers Compuserve (*.gif)"));
    EXPECT_EQ(second.fileName, QStringLiteral("Sans_Nom"));
    EXPECT_EQ(entries(dir.path()), QStringList({"Sans_Nom", "Sans_Nom.gif", "premier.gif"}));

    Seen third;
    // The JPEG filter is chosen with a name that has no extension. The file is expected under
    // exactly that name and is read back with djpeg.
    onSaveDialog(&third, choose(dir.filePath(QStringLiteral("photo d'écran")), 3));
    form.save();
    EXPECT_GE(ImageTools::psnr(form.Picture1->picture(),
                               ImageTools::decodeWithDjpeg(dir.filePath("photo d'écran"))),
              30.0);
    Seen fourth;
    onSaveDialog(&fourth, [](QFileDialog* d) { d->reject(); });
    form.save();
    // The dialog is refused, and only the filter it opened with is checked: the JPEG one chosen
    // last time.
    EXPECT_EQ(fourth.selectedFilter, QStringLiteral("Fichiers Jpg Images(*.jpg)"));
}

TEST_F(Form1OutputTest, CancelWritesNothingAndSaysNothing) {
    Seen seen, message;
    onSaveDialog(&seen, [this](QFileDialog* d) {
        d->setDirectory(dir.path());
        d->reject();
    });
    onMessageBox(&message);
    form.save();
    QApplication::processEvents();
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(message.shown);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(Form1OutputTest, FailedWriteShowsOneMessageAndKeepsTheCapture) {
    // A directory named capture.gif makes the write to that path fail.
    QDir(dir.path()).mkdir(QStringLiteral("capture.gif"));
    Seen seen, message;
    onSaveDialog(&seen, [&](QFileDialog* d) {
        // The name capture.bmp goes with the GIF filter. The entries below expect capture.bmp to
        // be written beside the failing capture.gif. The message box is watched only from this
        // point, after the save dialog.
        choose(dir.filePath(QStringLiteral("capture.bmp")), 2)(d);
        onMessageBox(&message);
    });
    form.save();
    ASSERT_TRUE(message.shown);
    // The box is titled Glanzer, names the failed path and gives the system's text for EISDIR.
    EXPECT_TRUE(message.message.startsWith(QStringLiteral("Glanzer|")));
    EXPECT_TRUE(message.message.contains(dir.filePath(QStringLiteral("capture.gif"))))
        << message.message.toStdString();
    EXPECT_TRUE(message.message.contains(QString::fromLocal8Bit(std::strerror(EISDIR))));
    // The failure leaves both the capture flag and the picture in place.
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));
    EXPECT_FALSE(form.Picture1->picture().isNull());
    EXPECT_EQ(entries(dir.path()), QStringList({"capture.bmp", "capture.gif"}));
}

TEST_F(Form1OutputTest, EmptyPictureWithTheFlagWritesNothing) {
    // The flag stays "1" but the picture is null. The dialog still opens, yet no file appears.
    form.Picture1->setPicture(QImage());
    Seen seen, message;
    onSaveDialog(&seen, choose(dir.filePath(QStringLiteral("vide.jpg")), 3));
    form.save();
    QApplication::processEvents();
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// Drives the print dialog as a user would: notes the destinations it offers, types the
// PDF file's name, then presses Print or Cancel.
void onPrintDialog(QStringList* offered, const QString& pdf, QDialogButtonBox::StandardButton press) {
    // Captures by value, the offered pointer included, and its ASSERTs return only from this
    // lambda. "printers" and "filename" are the object names looked up for the destination combo
    // box and the file-name field.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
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

TEST_F(Form1OutputTest, PrintCancelPrintsNothingAndNoPrinterStillPrintsToPdf) {
    const QString pdf = dir.filePath(QStringLiteral("sortie.pdf"));
    QStringList offered;
    onPrintDialog(&offered, pdf, QDialogButtonBox::Cancel);
    form.printe();
    EXPECT_FALSE(QFile::exists(pdf));
    // No printer is installed on the test machines: printing to a file is what is offered.
    EXPECT_TRUE(offered.contains(QStringLiteral("Print to File (PDF)"))) << offered.join(u',').toStdString();

    // offered keeps the first call's entries and gains the second call's.
    onPrintDialog(&offered, pdf, QDialogButtonBox::Ok);
    form.printe();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));

    // With the flag at "0", printe() must open no dialog. The PDF was deleted first, so its
    // absence shows that nothing was printed.
    form.presencecapture = QStringLiteral("0");
    QFile::remove(pdf);
    form.printe(); // no dialog: a dialog here would block the test
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
