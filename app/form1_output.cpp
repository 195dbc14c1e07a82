/*
 * Saves or prints the current capture; both do nothing unless presencecapture is "1". save runs a
 * non-native Qt file dialog, remembers the chosen filter as the 1-based saveFilterIndex and passes
 * the picture and path to saveCapture. printe fits the picture onto the printer chosen in a print
 * dialog.
 */
#include "app/form1.h"

#include "output/print_picture.h"
#include "output/save_capture.h"
#include "viewer/picture_box.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

// Saving and printing the capture.

void Form1::save() {
    if (presencecapture != u"1")
        return;

    // Qt's own dialog, the same on every desktop, and one a test can drive.
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = saveFilters();
    dialog.setNameFilters(filters);
    // saveFilterIndex is 1-based, and any value outside the list, such as 0, falls back to the
    // first filter. Example: index 2 selects filters[1].
    dialog.selectNameFilter(filters.value(saveFilterIndex - 1, filters.front()));
    dialog.selectFile(QStringLiteral("Sans_Nom"));
    if (dialog.exec() != QDialog::Accepted)
        return;

    // A filter missing from the list makes indexOf return -1, so the index becomes 0 and the next
    // save starts on the first filter.
    saveFilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    if (const std::optional<SaveFailure> failure = saveCapture(Picture1->picture(), path, saveFilterIndex))
        showSaveFailure(failure->file, failure->reason);
}

void Form1::showSaveFailure(const QString& file, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("La capture n'a pas pu être enregistrée dans le fichier\n%1\n\n%2")
                        .arg(QDir::toNativeSeparators(file), reason),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("saveFailure"));
    box.exec();
}

void Form1::printe() {
    if (presencecapture != u"1")
        return;
    // With no printer installed the dialog still offers printing to a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printFitted(printer, Picture1->picture());
}
