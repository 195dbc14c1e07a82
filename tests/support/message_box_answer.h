#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

// Answers the next message box as soon as it shows, with `button`, keeping what it said.
struct MessageBoxAnswer {
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString name;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int seen = 0;

    void arm() {
        QTimer::singleShot(20, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                arm();
                return;
            }
            name = box->objectName();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            ++seen;
            box->button(button)->click();
        });
    }
};
