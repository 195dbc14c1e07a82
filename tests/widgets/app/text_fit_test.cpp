// Every window in every shipped language, at the font resolution the test runs with
// (an offscreen screen of 96, 144 or 192 DPI): no caption, label, button, choice or list entry is narrower or
// shorter than its text, and none reaches past the widget that holds it.
#include "app/desktop_shortcut_hint.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/settings.h"
#include "capture/scanner_dialogs.h"
#include "lang/language_texts.h"
#include "tests/widgets/lang/lang_test_support.h"
#include "viewer/current_capture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace glanzer;

namespace {

// Formats a size as width by height for the fault lines; for example, a 120 by 24 size gives
// 120x24.
QString sizeText(const QSize& size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Builds one fault line. The widget goes by its object name, or by its class name when that name
// is empty, so an unnamed label shows as QLabel "text" needs 80x17, has 72x17. cutTexts later puts
// the window's name in front.
QString fault(const QWidget& widget, const QString& text, const QSize& needed, const QSize& has) {
    return QStringLiteral("%1 \"%2\" needs %3, has %4")
        .arg(widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                           : widget.objectName(),
             text, sizeText(needed), sizeText(has));
}

// True only when both the width and the height are at least what is needed, so a room that is wide
// enough but one pixel too short still fails.
bool holds(const QSize& has, const QSize& needed) {
    return has.width() >= needed.width() && has.height() >= needed.height();
}

// The room a label's text takes in the label's own font.
void checkLabel(const QLabel& label, QStringList& faults) {
    // A label with no text, such as one that shows a picture, has nothing that can be cut.
    if (label.text().isEmpty())
        return;
    // The room is the contents rectangle shrunk by the label's margin on all four sides; with a
    // margin of 4, a 100x20 contents rectangle leaves 92x12 for the text.
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // A wrapping label can meet any width by breaking lines, so only its height is checked: the
    // height it asks for at its current width against the height it has.
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            faults << fault(label, label.text(), {label.width(), needed}, label.size());
        return;
    }
    QSize needed;
    // Rich text is laid out in a QTextDocument in the label's font with no document margin, so its
    // size is that of the text alone. Plain text, or a label forced to plain text, is measured by
    // the font metrics instead.
    if (Qt::mightBeRichText(label.text()) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        needed = document.size().toSize();
    } else {
        // TextShowMnemonic measures an ampersand marker as the underline of the next letter, so
        // the marker adds no width.
        needed = label.fontMetrics().size(Qt::TextShowMnemonic, label.text());
    }
    // The check is against the room inside the margins, not against the label's whole size.
    if (!holds(room.size(), needed))
        faults << fault(label, label.text(), needed, room.size());
}

// The whole size hint is required, so a button exactly as wide as its caption fails once the frame
// and margins are counted, as FindsACaptionWiderThanItsButton shows.
void checkPushButton(const QPushButton& button, QStringList& faults) {
    // The style asks for the text, the margins around it and the frame.
    if (!button.text().isEmpty() && !holds(button.size(), button.sizeHint()))
        faults << fault(button, button.text(), button.sizeHint(), button.size());
}

// Used for radio buttons and check boxes alike; cutTexts reaches both through their shared
// QAbstractButton base.
void checkChoice(const QAbstractButton& button, QStringList& faults) {
    // A radio or check box asks for its indicator, the gap and its text, nothing more.
    if (!button.text().isEmpty() && !holds(button.size(), button.sizeHint()))
        faults << fault(button, button.text(), button.sizeHint(), button.size());
}

// The style gives the edit field, the part that shows the chosen entry, for this box's frame and
// editable state, so the arrow and frame are left out. Every entry is measured, not only the
// current one, since any entry can be chosen.
void checkList(const QComboBox& list, QStringList& faults) {
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.frame = list.hasFrame();
    option.editable = list.isEditable();
    const QRect field =
        list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list);
    for (int i = 0; i < list.count(); ++i) {
        // The entry is drawn one pixel in from each side of the field.
        const QSize text = list.fontMetrics().size(0, list.itemText(i));
        // An entry 60 pixels wide needs a field of 62, one pixel for each side.
        const QSize needed(text.width() + 2, text.height());
        if (!holds(field.size(), needed))
            faults << fault(list, list.itemText(i), needed, field.size());
    }
}

// A group box without a title has no text to check.
void checkGroupTitle(const QGroupBox& box, QStringList& faults) {
    if (box.title().isEmpty())
        return;
    // The option is filled so that the style can place the title as for painting: the frame and
    // label subcontrols, a one-pixel line and the box's own alignment.
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box.alignment();
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The title must lie wholly inside the box. The width reported adds the title's left offset,
    // so a 120-pixel title starting at x 8 needs 128.
    if (!box.rect().contains(label))
        faults << fault(box, box.title(), label.size() + QSize(label.x(), 0), box.size());
}

// Each tab's rectangle must lie inside the bar. The size reported runs from the bar's origin to
// the tab's far corner, so a tab spanning x 200 to 279 needs a width of 280.
void checkTabs(const QTabBar& tabs, QStringList& faults) {
    for (int i = 0; i < tabs.count(); ++i) {
        const QRect tab = tabs.tabRect(i);
        if (!tabs.rect().contains(tab))
            faults << fault(tabs, tabs.tabText(i), {tab.right() + 1, tab.bottom() + 1}, tabs.size());
    }
}

// Each action on the bar is checked; one with an empty place is reported as well as one that
// reaches past the bar.
void checkMenuBar(const QMenuBar& bar, QStringList& faults) {
    for (QAction* action : bar.actions()) {
        const QRect place = bar.actionGeometry(action);
        if (place.isEmpty() || !bar.rect().contains(place))
            faults << fault(bar, action->text(), {place.right() + 1, place.bottom() + 1}, bar.size());
    }
}

// Each column of a list's header as wide as its title asks.
void checkHeader(const QHeaderView& header, QStringList& faults) {
    // Each section's current width is compared with the width its title asks for. The header's
    // height is given on both sides, because only the widths differ.
    for (int i = 0; i < header.count(); ++i) {
        const QString title = header.model()->headerData(i, header.orientation()).toString();
        if (header.sectionSize(i) < header.sectionSizeHint(i))
            faults << fault(header, title, {header.sectionSizeHint(i), header.height()},
                            {header.sectionSize(i), header.height()});
    }
}

// A widget that shows a text and reaches past one of the widgets around it is cut by it.
void checkInsideParents(const QWidget& widget, QStringList& faults) {
    // Walks outward from the parent through each ancestor, so a widget cut by a grandparent is
    // found too. A window itself is never checked, and the walk ends with the widget's own window.
    for (const QWidget* outer = widget.parentWidget(); outer != nullptr && !widget.isWindow();
         outer = outer->parentWidget()) {
        // mapTo gives the widget's corner in the outer widget's coordinates; at 10,5 inside a
        // child placed at 20,30 of the outer widget, the corner is 30,35.
        const QRect place(widget.mapTo(outer, QPoint(0, 0)), widget.size());
        if (!outer->rect().contains(place))
            faults << QStringLiteral("%1 reaches past %2 (%3 at %4,%5 in %6)")
                          .arg(widget.objectName(), outer->objectName(), sizeText(widget.size()))
                          .arg(place.x())
                          .arg(place.y())
                          .arg(sizeText(outer->size()));
        // Stopping here keeps a dialog's place on its parent window out of the check.
        if (outer->isWindow())
            break;
    }
}

// What keeps a text of `window` from showing whole; empty when nothing does.
QStringList cutTexts(const QWidget& window) {
    // The layouts take in the latest texts before the windows are painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    // findChildren also returns the widgets of dialogs owned by this window. They are skipped as
    // belonging to another window, and hidden widgets are skipped because their text is not shown.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisible())
            continue;
        // Remembering the count lets the parent check run only when the widget's own check found
        // nothing, so one cut widget gives one line.
        const int before = faults.size();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(*label, faults);
        else if (const auto* button = qobject_cast<const QPushButton*>(widget))
            checkPushButton(*button, faults);
        else if (qobject_cast<const QRadioButton*>(widget) || widget->inherits("QCheckBox"))
            checkChoice(*static_cast<const QAbstractButton*>(widget), faults);
        else if (const auto* list = qobject_cast<const QComboBox*>(widget))
            checkList(*list, faults);
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            checkGroupTitle(*box, faults);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            checkTabs(*tabs, faults);
        else if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
            checkMenuBar(*bar, faults);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            checkHeader(*header, faults);
        else if (!qobject_cast<const QLineEdit*>(widget))
            continue;
        // Line edits fall through to here with no text check of their own and get only the parent
        // check; every other unlisted widget type was skipped by the continue.
        if (faults.size() == before)
            checkInsideParents(*widget, faults);
    }
    // Each line starts with the window's name, for example "window: button", which the
    // TextFitCheck tests expect.
    for (QString& f : faults)
        f.prepend(window.objectName() + QStringLiteral(": "));
    return faults;
}

// Finds a named child of the main window and waits until it is exposed. When no child has that
// name it returns null without waiting, so callers assert on the result before using it.
template <typename T> T* shown(const MainWindow& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    if (found != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(found)) << name;
    }
    return found;
}

class TextFit : public LangTest {
protected:
    // The main window in `language` with the shipped texts, shown.
    std::unique_ptr<MainWindow> start(const QString& language) {
        // The language goes into the settings before the window is built, so the window starts in
        // that language.
        settings().write(Settings::langu, language);
        auto window = std::make_unique<MainWindow>(createBackends());
        // The shipped language file is set before load, so the real translations are the texts
        // being measured.
        window->texts().setFile(shippedLanguageFile());
        window->load();
        window->show();
        // Waiting for exposure gives the window its real size before any check.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Every language test loops over these three names, and TheLanguagesShipped confirms that each
    // one is offered by the shipped texts.
    const QStringList languages = {QStringLiteral("Français"), QStringLiteral("English"),
                                   QStringLiteral("Deutsch")};
};

TEST_F(TextFit, TheLanguagesShipped) {
    for (const QString& language : languages) {
        const auto window = start(language);
        // The name under the selected language must be the one written to the settings.
        EXPECT_EQ(window->texts().languages().value(window->texts().selected()), language);
    }
}

TEST_F(TextFit, MainWindowOnBothTabs) {
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const auto window = start(language);
        // The first tab is checked, then the second. Widgets on the hidden tab are skipped as not
        // visible, so each tab is measured while it is shown.
        EXPECT_EQ(cutTexts(*window), QStringList());
        auto& tabs = child<QTabBar>(*window, "tabs");
        tabs.setCurrentIndex(1);
        // The viewer pane must be visible; otherwise the second check would skip it and pass with
        // nothing measured.
        EXPECT_TRUE(child<QWidget>(*window, "viewerPane").isVisible());
        EXPECT_EQ(cutTexts(*window), QStringList());
    }
}

TEST_F(TextFit, OptionsDialogWithItsWarningAndTheDesktopHint) {
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const auto window = start(language);
        window->openOptions();
        // The options dialog is looked up as a child of the main window once it has been opened
        // and shown.
        auto* dialog = shown<OptionsDialog>(*window, "optionsDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(cutTexts(*dialog), QStringList());

        // A login with no security shows the clear-text warning; the desktop's hint goes below the keys.
        child<QComboBox>(*dialog, "smtpSecurityList").setCurrentIndex(0);
        // With the first security entry chosen and a login name set, the clear-text warning
        // appears.
        child<QLineEdit>(*dialog, "smtpLoginField").setText(QStringLiteral("someone"));
        // The hint is built with the window's texts and given to the dialog to place below the key
        // combination.
        dialog->addBelowCombination(new DesktopShortcutHint(window->texts()));
        // Both must be visible; a hidden widget would be skipped and the check would pass without
        // measuring it.
        ASSERT_TRUE(child<QWidget>(*dialog, "desktopShortcutHint").isVisible());
        ASSERT_TRUE(child<QLabel>(*dialog, "clearTextWarning").isVisible());
        EXPECT_EQ(cutTexts(*dialog), QStringList());
    }
}

TEST_F(TextFit, SendDialogWithEachStatus) {
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const auto window = start(language);
        // A small red picture is set as the current capture so the mail dialog has something to
        // send.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        window->currentCapture().set(picture);
        window->openMailDialog();
        auto* dialog = shown<QWidget>(*window, "mailDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(cutTexts(*dialog), QStringList());
        // The status line holds what the send says on its way, the longest progress included.
        const LanguageTexts& texts = window->texts();
        // The second text is filled with 100 and two nine-digit numbers, so its placeholders take
        // wide values.
        const QStringList statuses = {
            texts.lookUp(QStringLiteral("F191"), QString()),
            texts.lookUp(QStringLiteral("F192"), QString()).arg(100).arg(123456789).arg(123456789),
            texts.lookUp(QStringLiteral("F193"), QString()), texts.lookUp(QStringLiteral("F194"), QString())};
        auto& status = child<QLabel>(*dialog, "statusLine");
        for (const QString& text : statuses) {
            // An empty lookup would leave the status line with nothing to measure.
            ASSERT_FALSE(text.isEmpty());
            status.setText(text);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(cutTexts(*dialog), QStringList());
        }
    }
}

TEST_F(TextFit, AboutBox) {
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const auto window = start(language);
        window->openAbout();
        auto* about = shown<QWidget>(*window, "aboutBox");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(cutTexts(*about), QStringList());
    }
}

TEST_F(TextFit, ScannerDialogs) {
    // What SANE's test backend offers, the longest names included.
    const QList<Scanner::DeviceEntry> devices = {{"Noname", "frontend-tester", "test:0"},
                                                 {"Noname", "frontend-tester", "test:1"}};
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const auto window = start(language);
        const ScannerDialogTexts texts = scannerDialogTexts(window->texts());

        // The device dialog gets both entries and "test:1" as its current choice.
        Scanner::DeviceDialog source(QStringLiteral("test:1"), texts, window.get());
        source.setDevices(devices);
        source.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
        EXPECT_EQ(cutTexts(source), QStringList());

        // Two settings with choice lists, one of them holding a long entry, and one with no
        // choices.
        const QList<Scanner::SettingChoice> settings = {
            {"source", texts.source, {"Flatbed", "Automatic Document Feeder"}, 0, 0, "Flatbed"},
            {"mode", texts.mode, {"Gray", "Color"}, 0, 0, "Color"},
            {"resolution", texts.resolution, {}, 1, 1200, "300"}};
        Scanner::SettingsDialog device(settings, texts, window.get());
        device.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&device));
        EXPECT_EQ(cutTexts(device), QStringList());

        Scanner::ProgressDialog progress(texts, window.get());
        // Page 100 gives the progress text a three-digit number.
        progress.setPage(100);
        progress.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        EXPECT_EQ(cutTexts(progress), QStringList());
    }
}

// The check itself: a caption one letter too long for its button is found.
TEST(TextFitCheck, FindsACaptionWiderThanItsButton) {
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    auto* button = new QPushButton(QStringLiteral("Abbrechen"), &window);
    button->setObjectName(QStringLiteral("button"));
    auto* label = new QLabel(QStringLiteral("Bildschirmaufnahme (alles)"), &window);
    label->setObjectName(QStringLiteral("label"));
    window.resize(400, 100);
    window.show();
    // The button gets exactly its caption's width, which is less than its size hint, and the label
    // gets one pixel less than its hint, so each is reported once.
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    button->setGeometry(0, 0, text, button->sizeHint().height());
    label->setGeometry(0, 40, label->sizeHint().width() - 1, label->sizeHint().height());
    const QStringList faults = cutTexts(window);
    // Two lines, with the button's line first.
    ASSERT_EQ(faults.size(), 2) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("window: button \"Abbrechen\" needs")));
    EXPECT_TRUE(faults[1].startsWith(QStringLiteral("window: label \"Bildschirmaufnahme (alles)\" needs")));

    // At their size hints both fit, so nothing is reported.
    button->resize(button->sizeHint());
    label->setGeometry(0, 40, label->sizeHint().width(), label->sizeHint().height());
    EXPECT_EQ(cutTexts(window), QStringList());
    // Whole in itself but past the window's edge.
    label->move(window.width() - label->width() / 2, 40);
    ASSERT_EQ(cutTexts(window).size(), 1);
    EXPECT_TRUE(cutTexts(window)[0].contains(QStringLiteral("reaches past")));
}

TEST(TextFitCheck, FindsAColumnNarrowerThanItsTitle) {
    QTreeWidget list;
    list.setObjectName(QStringLiteral("list"));
    list.setHeaderLabels({QStringLiteral("Hersteller"), QStringLiteral("Modell")});
    // Without stretching, each section keeps exactly the size it is given, so one pixel less on
    // the first column is what the check sees.
    list.header()->setStretchLastSection(false);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.header()->resizeSection(0, list.header()->sectionSizeHint(0));
    list.header()->resizeSection(1, list.header()->sectionSizeHint(1));
    EXPECT_EQ(cutTexts(list), QStringList());
    // One pixel under the hint on the first column gives exactly one line, naming that column's
    // title.
    list.header()->resizeSection(0, list.header()->sectionSizeHint(0) - 1);
    const QStringList faults = cutTexts(list);
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("\"Hersteller\" needs")));
}

// The screen has the resolution the run asks for, and text is drawn at it, unscaled.
TEST(TextFitCheck, TheFontResolutionIsTheOneAsked) {
    // The environment variable TEXT_FIT_DPI picks the resolution; without it, 96 is expected.
    const int asked =
        qEnvironmentVariableIsSet("TEXT_FIT_DPI") ? qEnvironmentVariableIntValue("TEXT_FIT_DPI") : 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(qRound(screen->logicalDotsPerInchY()), asked);
    // A pixel ratio of 1 means text is measured in the same pixels as widget sizes.
    EXPECT_EQ(screen->devicePixelRatio(), 1.0);
    QFont font;
    font.setPointSize(72);
    // A 72-point font is one inch tall, so its line height is near the DPI times 1.15. At 96 DPI
    // that is 110.4, give or take 28.8.
    EXPECT_NEAR(QFontMetrics(font).height(), asked * 1.15, asked * 0.3);
}

} // namespace
