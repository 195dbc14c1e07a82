/*
 * Shared helpers for the language tests: a fixture that gives each test a temporary folder for
 * language files and removes the default settings file before and after it, a poller that answers
 * modal message boxes, and functions that gather widget texts into lists compared index by index.
 * mainWindowTexts, frenchTexts and englishTexts must keep the same order, one position per widget
 * text, so a failing comparison points at one widget. keyRowFaults measures the options dialog's
 * key row with the widget style and font metrics, and it returns one readable line per problem.
 */
#include "lang_test_support.h"

#include "app/main_window.h"
#include "app/settings.h"
#include "lang/key_table.h"
#include "lang/mnemonic.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>

using namespace glanzer;

MessageBoxAnswerer::MessageBoxAnswerer(std::deque<QMessageBox::StandardButton> answers,
                                       std::function<void(QMessageBox*)> onShow)
    : m_answers(std::move(answers))
    , m_onShow(std::move(onShow)) {
    // The timer polls every 5 ms, but it fires only while an event loop runs, such as inside a
    // modal exec() or QTest::qWaitFor. That is also when a box can be showing.
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    m_timer.start(5);
}

void MessageBoxAnswerer::poll() {
    // Nothing is done unless a visible message box is the active modal widget and an answer is
    // left. Once the deque is empty, later boxes stay open and are not recorded.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || m_answers.empty() || !box->isVisible())
        return;
    // The record is taken before onShow runs and before the click, so shown() gives the box as it
    // first appeared.
    m_shown << box->windowTitle() + u'|' + box->text();
    if (m_onShow)
        m_onShow(box);
    // Each answer is used once, in order. If the box has no button of that kind, the answer is
    // still used up and nothing is clicked, so the same box is recorded again on the next tick
    // with the next answer.
    QAbstractButton* button = box->button(m_answers.front());
    m_answers.pop_front();
    if (button != nullptr)
        button->click();
}

void LangTest::SetUp() {
    // The temporary folder holds the files written by languageFile. Removing the default settings
    // file makes each test start with no stored values.
    ASSERT_TRUE(m_dir.isValid());
    QFile::remove(SettingsStore::defaultFilePath());
}

void LangTest::TearDown() {
    // Removed again so that values stored here do not reach the next test.
    QFile::remove(SettingsStore::defaultFilePath());
}

SettingsStore LangTest::settings() {
    // A new store is made on each call, so tests write and read the same stored values through
    // separate instances.
    SettingsStore reg;
    reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
    return reg;
}

QString LangTest::languageFile(const QByteArray& bytes, const QString& name) {
    // Truncate replaces any earlier file of the same name, so a loop may rewrite the default name
    // each round. A failed open is only an EXPECT, so the path is still returned and the test goes
    // on.
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QString LangTest::shippedLanguageFile() {
    return TestEnv::sourceDir() + QStringLiteral("/resources/glanzerlang.ini");
}

QStringList mainWindowTexts(const MainWindow& window) {
    // Each lambda reads one kind of text from the named child. child throws when the name is
    // missing, which ends the test.
    const auto title = [&window](const char* name) { return child<QMenu>(window, name).title(); };
    const auto entry = [&window](const char* name) { return child<QAction>(window, name).text(); };
    const auto tooltip = [&window](const char* name) { return child<QAction>(window, name).toolTip(); };
    const auto caption = [&window](const char* name) { return child<QAbstractButton>(window, name).text(); };
    const auto frame = [&window](const char* name) { return child<QGroupBox>(window, name).title(); };
    const auto& tabs = child<QTabBar>(window, "tabs");
    // Index i here matches index i of frenchTexts and englishTexts. A new text must be added at
    // the same place in all three.
    return {
        title("fileMenu"),
        entry("saveAction"),
        entry("printAction"),
        entry("quitAction"),
        tooltip("quitButton"),
        entry("helpAction"),
        tooltip("helpButton"),
        entry("aboutAction"),
        tabs.tabText(0),
        tabs.tabText(1),
        frame("viewerPane"),
        frame("captureKindFrame"),
        caption("captureKindScreen"),
        caption("captureKindWindow"),
        caption("captureKindRegion"),
        tooltip("captureButton"),
        entry("startCaptureAction"),
        tooltip("eraseButton"),
        tooltip("saveButton"),
        tooltip("printButton"),
        title("languageMenu"),
        caption("captureKindScanner"),
        tooltip("mailButton"),
    };
}

QStringList frenchTexts(const QString& capture) {
    QStringList texts;
    // One key per position of mainWindowTexts, so a key appears twice where two widgets share a
    // text: F103 gives both the quit entry (index 3) and the quit button tooltip (index 4). The
    // empty key at index 16 is the capture entry, whose caption comes from the argument because it
    // may carry the key combination. Indices 4, 6, 15, 17, 18, 19 and 22 are exactly the tooltip
    // positions.
    for (const char* key :
         {"F100", "F101", "F102", "F103", "F103", "F104", "F104", "F105", "F106", "F107", "F107", "F108",
          "F109", "F110", "F111", "F112", "",     "F113", "F114", "F115", "F116", "F122", "F132"})
        texts << (*key == 0 ? capture : Lang::builtInText(QString::fromLatin1(key)));
    // The tooltips show their captions without the mnemonic.
    for (const int tooltip : {4, 6, 15, 17, 18, 19, 22})
        texts[tooltip] = Lang::withoutMnemonic(texts[tooltip]);
    return texts;
}

QStringList englishTexts() {
    return {
        "&File",
        "&Save",
        "&Print",
        "&Quit",
        "Quit",
        "&Help",
        "Help",
        "&About",
        "Captures",
        "Capture viewer",
        "Capture viewer",
        "Kind of capture",
        "Screen capture (everything visible on the screen)",
        "Active window capture (the window in use)",
        "Capture of a region of the window",
        "Start the capture",
        "S&tart the capture  CTRL+ SHIFT+ R",
        "Erase the capture",
        "Save the capture",
        "Print the capture",
        "&Language",
        "Capture from a scanner",
        "Send the capture by mail",
    };
}

QStringList keyRowFaults(const QWidget& optionsDialog) {
    // Each problem adds a line naming the widget, so a failing test prints which part is at fault.
    QStringList faults;
    const QWidget& frame = child<QWidget>(optionsDialog, "keyFrame");
    const QList<const QWidget*> row = {
        &child<QComboBox>(optionsDialog, "keyModifier1List"), &child<QLabel>(optionsDialog, "keyPlus1"),
        &child<QComboBox>(optionsDialog, "keyModifier2List"), &child<QLabel>(optionsDialog, "keyPlus2"),
        &child<QComboBox>(optionsDialog, "keyLetterList")};
    // frame.rect() is in the frame's own coordinates and each geometry() is in its parent's. The
    // check therefore holds only while the row's widgets are children of the frame.
    for (const QWidget* part : row)
        if (!frame.rect().contains(part->geometry()))
            faults << part->objectName() + QStringLiteral(" outside its frame");
    // The row alternates list, label, list, label, list. So i visits the three lists at 0, 2 and
    // 4, and row[i + 1] is the + label after list i.
    for (int i = 0; i < row.size(); i += 2) {
        const auto* list = static_cast<const QComboBox*>(row[i]);
        QStyleOptionComboBox option;
        // The option is filled as the style would paint a framed, non-editable combo box, so
        // subControlRect gives the width left for the item text.
        option.initFrom(list);
        option.frame = true;
        option.editable = false;
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        // An item fits when its advance plus the two pixels of inset is at most the field width.
        // With a field of 40, an item 38 wide fits and one 39 wide is reported.
        const QFontMetrics metrics(list->font());
        // The label is drawn one pixel in from each side of the field.
        for (int item = 0; item < list->count(); ++item)
            if (metrics.horizontalAdvance(list->itemText(item)) + 2 > field.width())
                faults << list->objectName() + QStringLiteral(" cuts ") + list->itemText(item);
        // The last list has no + label after it, so this check runs only for i = 0 and i = 2.
        if (i + 2 < row.size()) {
            const auto* plus = static_cast<const QLabel*>(row[i + 1]);
            // The + is taken to cover half its text advance plus one pixel on each side of the
            // label centre. With an advance of 7 and a centre of 100, half is 4: the list before
            // must end left of 96 and the next part must start right of 104.
            const int half = QFontMetrics(plus->font()).horizontalAdvance(plus->text()) / 2 + 1;
            const int centre = plus->geometry().center().x();
            if (list->geometry().right() >= centre - half || row[i + 2]->geometry().left() <= centre + half)
                faults << plus->objectName() + QStringLiteral(" covered");
        }
    }
    return faults;
}
