#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace glanzer {

class LanguageTexts;

// The texts of the scanner's dialogs, in the user's language.
struct ScannerDialogTexts {
    QString sourceTitle;
    QString vendor;
    QString model;
    QString name;
    QString select;
    QString cancel;
    QString scan;
    QString source;
    QString mode;
    QString resolution;
    QString progressTitle;
    // "%1" stands for the page's number.
    QString pageProgress;
};

// The dialogs' texts in the language `texts` has selected.
ScannerDialogTexts scannerDialogTexts(const LanguageTexts& texts);

namespace Scanner {

// One line of the device list.
struct DeviceEntry {
    QString vendor;
    QString model;
    QString name;
};

// The source-selection dialog: the devices found, one row each (vendor, model, name). It shows
// before they are known; its list fills in once they are, and a row can be chosen from then on.
class DeviceDialog : public QDialog {
    Q_OBJECT
public:
    DeviceDialog(const QString& current, const ScannerDialogTexts& texts, QWidget* parent);

    // Fills the list; the row of the current device is selected, else the first.
    void setDevices(const QList<DeviceEntry>& devices);
    // The name of the chosen row, empty when none.
    QString chosenName() const;

private:
    QString m_current;
    QTreeWidget* m_list;
    QPushButton* m_select;
};

// A device setting the user may change before a scan: a list of choices, or a whole
// number between two bounds when `choices` is empty. `title` is its name in the user's language.
struct SettingChoice {
    QByteArray name;
    QString title;
    QStringList choices;
    int minimum = 0;
    int maximum = 0;
    QString current;
};

// The device's own dialog before a scan: its settings and "Numériser".
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const QList<SettingChoice>& settings, const ScannerDialogTexts& texts, QWidget* parent);

    // The values shown, in the order of the settings given.
    QStringList values() const;

private:
    QList<QWidget*> m_editors;
};

// Shown while pages are read; its Cancel (or closing it) emits cancelRequested.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(const ScannerDialogTexts& texts, QWidget* parent);

    void setPage(int page);
    // `total` 0 shows a busy bar, for scanners that do not know the page's length.
    void setProgress(qint64 done, qint64 total);

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    QString m_pageProgress;
    QLabel* m_label;
    QProgressBar* m_bar;
};

} // namespace Scanner

} // namespace glanzer
