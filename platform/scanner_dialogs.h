#pragma once

#include "platform/scanner.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTreeWidget;

namespace Scanner {

// One line of the device list.
struct DeviceEntry {
    QString vendor;
    QString model;
    QString name;
};

// The source-selection dialog: the devices SANE lists, one row each (vendor, model, name).
class DeviceDialog : public QDialog {
    Q_OBJECT
public:
    DeviceDialog(const QList<DeviceEntry>& devices, const QString& current, const ScannerDialogTexts& texts,
                 QWidget* parent);

    // The name of the chosen row, empty when none.
    QString chosenName() const;

private:
    QTreeWidget* m_list;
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
