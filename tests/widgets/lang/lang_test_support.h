#pragma once

#include "platform/settings_store.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <stdexcept>

using namespace glanzer;

namespace glanzer {
class MainWindow;
}

// Lets test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The descendant of `parent` named `name`; a missing one ends the test as failed.
template <typename T> T& child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no child named ") + name);
    return *found;
}

// Answers the message boxes that show while it lives, in order, and records "title|text" of each.
class MessageBoxAnswerer : public QObject {
    Q_OBJECT
public:
    // `onShow` runs on each box before it is answered.
    explicit MessageBoxAnswerer(std::deque<QMessageBox::StandardButton> answers,
                                std::function<void(QMessageBox*)> onShow = {});
    const QStringList& shown() const { return m_shown; }

private:
    void poll();
    std::deque<QMessageBox::StandardButton> m_answers;
    std::function<void(QMessageBox*)> m_onShow;
    QStringList m_shown;
    QTimer m_timer;
};

// A private settings file and language files for each test.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static SettingsStore settings();
    // Writes a language file (raw bytes) in the test's folder and returns its path.
    QString languageFile(const QByteArray& bytes, const QString& name = QStringLiteral("glanzerlang.ini"));
    // The language file the program ships.
    static QString shippedLanguageFile();

    QTemporaryDir m_dir;
};

// The texts of the main window that the language sets, in the order of their keys.
QStringList mainWindowTexts(const MainWindow& window);

// Those texts as the French design shows them; `capture` is the caption of the capture entry.
QStringList frenchTexts(const QString& capture);

// Those texts as the shipped [English] section gives them, with the default key combination.
QStringList englishTexts();

// What keeps the options dialog's key lists from showing every entry whole: an entry wider than
// its list's text field, lists that overlap, a "+" covered by a list, a part outside its frame.
// Empty when there is nothing.
QStringList keyRowFaults(const QWidget& optionsDialog);
