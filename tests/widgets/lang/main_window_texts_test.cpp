/*
 * Checks how the main window takes its texts from a language file. It covers which section the
 * stored language selects, what the language menu lists and marks, how picking an entry switches
 * the texts and stores the name, and how faulty, malformed, oversized or differently encoded files
 * are handled. Each test builds a window through loaded(), which sets the file before load() reads
 * it. The results are compared with the lists from the support file, or with single widgets found
 * by object name. Message boxes the window raises are answered by MessageBoxAnswerer, and the
 * tests compare its record of titles and texts.
 */
#include "app/main_window.h"
#include "app/settings.h"
#include "capture/capture_sequence.h"
#include "capture/key_combination.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace glanzer;

namespace {

// The capture entry's caption when no F112 text applies; no key combination is appended in that
// case.
const QString french = QStringLiteral("&Commencer la capture");
// The same caption with the default combination, as shown once F112 is applied. Two spaces
// separate the text from the keys.
const QString frenchWithKeys = QStringLiteral("&Commencer la capture  CTRL+ SHIFT+ R");

// Built once; tests compare whole lists so that a mismatch shows every differing text.
const QStringList english = englishTexts();

class MainWindowTexts : public LangTest {
protected:
    // A main window loaded with the language file at `path`.
    static std::unique_ptr<MainWindow> loaded(const QString& path) {
        // The file is set before load() reads it, so any settings a test relies on must be written
        // before this call.
        auto window = std::make_unique<MainWindow>(createBackends());
        window->texts().setFile(path);
        window->load();
        return window;
    }

    // The entries of the language menu, the checked one marked with " *".
    static QStringList menuCaptions(const MainWindow& window) {
        QStringList captions;
        // Appending " *" to the checked entry lets one list comparison cover both the names and
        // which entry is checked.
        for (const QAction* entry : child<QMenu>(window, "languageMenu").actions())
            captions << entry->text() + (entry->isChecked() ? QStringLiteral(" *") : QString());
        return captions;
    }

    // Picks entry `index` of the language menu.
    static void pick(const MainWindow& window, int index) {
        // Menu entries are named languageAction_0, _1 and so on in menu order, as
        // StartsInTheStoredLanguage checks. trigger() runs the same path as a user's click.
        child<QAction>(window, QStringLiteral("languageAction_%1").arg(index).toLatin1().constData())
            .trigger();
    }

    static QString text(const MainWindow& window, const char* action) {
        return child<QAction>(window, action).text();
    }
    static QString title(const MainWindow& window, const char* name) {
        // Menus and group boxes both have titles. A name that is neither makes child throw.
        if (auto* menu = window.findChild<QMenu*>(QLatin1String(name)))
            return menu->title();
        return child<QGroupBox>(window, name).title();
    }
};

TEST_F(MainWindowTexts, StartsInTheStoredLanguage) {
    // Written before the window loads, so the stored name decides the section.
    settings().write(Settings::langu, QStringLiteral("English"));
    const auto window = loaded(shippedLanguageFile());
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français", "English *", "Deutsch"}));
    const QList<QAction*> entries = child<QMenu>(*window, "languageMenu").actions();
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries.at(i)->objectName(), QStringLiteral("languageAction_%1").arg(i));
    EXPECT_EQ(window->texts().languages(), QStringList({"Français", "English", "Deutsch"}));
    EXPECT_EQ(window->texts().selected(), 1);
    // The shipped English section is expected to give one entry per key table row, plus the Locale
    // line that comes first.
    ASSERT_EQ(window->texts().entries().size(), static_cast<qsizetype>(Lang::keyTable().size()) + 1);
    EXPECT_EQ(window->texts().entries().front(), QStringLiteral("Locale=en"));
    EXPECT_EQ(window->texts().entries().at(1), QStringLiteral("F100=&File"));
    EXPECT_EQ(window->texts().locale().language(), QLocale::English);
    EXPECT_EQ(mainWindowTexts(*window), english);
    // Texts without a key stay French.
    EXPECT_EQ(text(*window, "optionsAction"), QStringLiteral("&Options"));
    EXPECT_EQ(title(*window, "helpMenu"), QStringLiteral("&?"));
}

TEST_F(MainWindowTexts, StoredLanguageAbsentTakesTheFirst) {
    // The stored name matches no section, so the first section is used. The stored value stays as
    // it was, which is checked below.
    settings().write(Settings::langu, QStringLiteral("Klingon"));
    const auto window = loaded(languageFile("[Français]\r\nF100=&Fichier\r\nF112=&Commencer la capture\r\n"
                                            "[English]\r\nF100=File\r\n"));
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *", "English"}));
    EXPECT_EQ(window->texts().selected(), 0);
    // entries() holds only the chosen section's lines, in file order.
    EXPECT_EQ(window->texts().entries(), QStringList({"F100=&Fichier", "F112=&Commencer la capture"}));
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(frenchWithKeys));
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Klingon"));
}

TEST_F(MainWindowTexts, NoFileKeepsTheDesignTexts) {
    // With no file there are no languages and selected() is -1, yet the menu still lists one entry
    // for the design language.
    const auto window = loaded(m_dir.filePath("absent.ini"));
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *"}));
    EXPECT_TRUE(window->texts().languages().isEmpty());
    EXPECT_TRUE(window->texts().entries().isEmpty());
    EXPECT_EQ(window->texts().selected(), -1);
    // Without an F112 entry the capture entry keeps its design caption, without the keys.
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(french));

    // Picking the one entry stores it and changes nothing else.
    settings().write(Settings::langu, QStringLiteral("English"));
    // The English written just above is overwritten, which shows that the pick stores the entry's
    // name.
    pick(*window, 0);
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Français"));
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *"}));
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(french));
}

TEST_F(MainWindowTexts, PickingALanguageSwitchesEveryTextAndStoresIt) {
    const auto window = loaded(shippedLanguageFile());
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *", "English", "Deutsch"}));
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(frenchWithKeys));

    pick(*window, 1);
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français", "English *", "Deutsch"}));
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("English"));
    EXPECT_EQ(window->texts().selected(), 1);
    EXPECT_EQ(mainWindowTexts(*window), english);

    // Only two German texts are checked: one with a non-ASCII letter, and the capture entry with
    // its keys.
    pick(*window, 2);
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Deutsch"));
    EXPECT_EQ(text(*window, "aboutAction"), QStringLiteral("Ü&ber"));
    EXPECT_EQ(text(*window, "startCaptureAction"), QStringLiteral("Aufnahme &starten  CTRL+ SHIFT+ R"));

    // Going back to the first section restores exactly the texts seen at start.
    pick(*window, 0);
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *", "English", "Deutsch"}));
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(frenchWithKeys));
}

TEST_F(MainWindowTexts, MissingKeysKeepThePreviousLanguagesText) {
    settings().write(Settings::langu, QStringLiteral("A"));
    // Section B gives only F100. Picking it therefore keeps A's about text and A's capture
    // caption, with the keys appended again.
    const auto window = loaded(languageFile("[A]\r\nF100=File A\r\nF105=About A\r\nF112=Go A\r\n"
                                            "[B]\r\nF100=File B\r\n"));
    EXPECT_EQ(text(*window, "aboutAction"), QStringLiteral("About A"));
    pick(*window, 1);
    EXPECT_EQ(title(*window, "fileMenu"), QStringLiteral("File B"));
    EXPECT_EQ(text(*window, "aboutAction"), QStringLiteral("About A"));
    EXPECT_EQ(text(*window, "startCaptureAction"), QStringLiteral("Go A  CTRL+ SHIFT+ R"));
}

TEST_F(MainWindowTexts, EntriesAppliedInFileOrderTheLastWinning) {
    // One section, X, and no stored language, so X is used. F100 appears twice and the later one
    // wins. An unquoted comma ends the text, so "second, third" gives "second", while quoting the
    // whole line keeps "a, b". Lower-case f101 matches no key, so Save keeps its design text. Each
    // line splits at its first "=", so the last F109 gives "x=z".
    const auto window = loaded(languageFile("[X]\r\nF100=first\r\nf101=lower\r\nF100=second, third\r\n"
                                            "\"F108=a, b\"\r\nF109=x=y\r\nF109=x=z\r\n"));
    EXPECT_EQ(title(*window, "fileMenu"), QStringLiteral("second"));
    EXPECT_EQ(text(*window, "saveAction"), QStringLiteral("&Enregistrer"));
    EXPECT_EQ(title(*window, "captureKindFrame"), QStringLiteral("a, b"));
    EXPECT_EQ(child<QRadioButton>(*window, "captureKindScreen").text(), QStringLiteral("x=z"));
}

TEST_F(MainWindowTexts, SectionWithoutF112KeepsTheDesignCaption) {
    const auto window = loaded(languageFile("[Français]\r\nF100=Fichier\r\n"));
    // Without F112 the caption is the design one, with no keys appended.
    EXPECT_EQ(text(*window, "startCaptureAction"), french);
    // A tooltip shows the caption without its mnemonic.
    EXPECT_EQ(child<QAction>(*window, "captureButton").toolTip(), QStringLiteral("Commencer la capture"));
}

TEST_F(MainWindowTexts, CaptureCaptionNamesTheStoredKeyCombination) {
    // These stored values give Alt as the only modifier and no key. The caption shows that as an
    // empty first part, ALT, and an empty key.
    settings().write(Settings::cle1, QStringLiteral("0"));
    settings().write(Settings::cle2, QStringLiteral("1"));
    settings().write(Settings::cle3, QStringLiteral("99"));
    const auto window = loaded(shippedLanguageFile());
    EXPECT_EQ(window->captureSequence().combination(), (KeyCombination{Qt::AltModifier, std::nullopt}));
    EXPECT_EQ(text(*window, "startCaptureAction"), QStringLiteral("&Commencer la capture  + ALT+ "));
}

TEST_F(MainWindowTexts, ExitPromptFollowsTheLanguage) {
    settings().write(Settings::langu, QStringLiteral("English"));
    const auto window = loaded(shippedLanguageFile());
    window->show();
    // Three answers for the three quit prompts. Cancel keeps the window open, which is checked at
    // the end.
    MessageBoxAnswerer answers({QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel});
    // Each question is answered by signal, after close() has returned.
    const auto closeAndAnswer = [&window, &answers] {
        const qsizetype before = answers.shown().size();
        window->close();
        // close() raises the prompt later. Waiting up to five seconds for one more record lets the
        // event loop run the answerer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.shown().size() == before + 1; }, 5000));
    };
    closeAndAnswer();
    pick(*window, 0);
    closeAndAnswer();
    // Picking a language reads the file anew.
    window->texts().setFile(languageFile("[English]\r\nF118=Really?\r\n"));
    pick(*window, 1);
    closeAndAnswer();
    EXPECT_EQ(answers.shown(),
              QStringList({"Confirm|Do you want to quit?", "Confirmation|Voulez-vous quitter ?",
                           "Really?|Voulez-vous quitter ?"}));
    // Each prompt was cancelled, so the window never closed.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTexts, EmptyMenuCaptionIsAFaultyFile) {
    // "F105" without "=" is the empty text, which a menu entry cannot take.
    for (const QByteArray& faulty : {QByteArray("F100="), QByteArray("F105"), QByteArray("F116=  ")}) {
        // Ok answers the error box; Cancel answers the quit prompt that follows it.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Cancel});
        const auto window = loaded(languageFile("[X]\r\nF101=Save\r\n" + faulty + "\r\nF102=Print\r\n"));
        // Shown at once after loading, as the program does: the error is answered later.
        window->show();
        // F101 comes before the faulty line and is applied. F102 comes after it and is not, so
        // from the third text on everything stays French.
        EXPECT_EQ(text(*window, "saveAction"), QStringLiteral("Save"));
        EXPECT_EQ(mainWindowTexts(*window).mid(2), frenchTexts(french).mid(2)) << faulty.toStdString();

        // Once the error is answered the window closes the normal way: the quit prompt, here
        // cancelled.
        EXPECT_TRUE(QTest::qWaitFor([&answers] { return answers.shown().size() == 2; }, 5000));
        EXPECT_EQ(answers.shown(), QStringList({"Glanzer|Erreur dans le fichier de langages",
                                                "Confirmation|Voulez-vous quitter ?"}));
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(MainWindowTexts, BadFilesStartInFrench) {
    // A fixed seed keeps the garbage the same on every run.
    QRandomGenerator random(42);
    QByteArray garbage(300'000, Qt::Uninitialized);
    // fillRange writes whole 32-bit words: 300,000 / 4 = 75,000 words fill the array exactly.
    random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    const QByteArray english = "[English]\r\nF100=File\r\nF112=Start\r\n";
    const QByteArray longLine(100'000, 'x');

    // Each case lists the expected menu entries; an empty list means only their count is checked.
    // In the quote case, the quote opened before the header runs on to the end of the file, so the
    // rest becomes one section name. An empty header or a lone "[" gives a section with an empty
    // name, shown as " *".
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList menu;
    } cases[] = {
        {"binary garbage", garbage, {}},
        {"unterminated quote",
         "\"[English]\r\nF100=File\r\nF101=Save\r\n",
         {"English]\r\nF100=File\r\nF101=Save\r *"}},
        {"empty header", "[]\r\nF100=Nothing\r\n[English]\r\nF100=File\r\n", {" *", "English"}},
        {"lone bracket", "[\r\nF100=Nothing\r\n", {" *"}},
        {"long lines",
         longLine + "\r\nF100=" + longLine + "\r\n[" + longLine + "]",
         {QString::fromLatin1(longLine) + " *"}},
        {"nothing but commas and quotes", QByteArray(200'000, ',') + QByteArray(1000, '"'), {"Français *"}},
    };
    // Whatever the bytes, no text is taken from these files, so every widget keeps its French
    // design text.
    for (const auto& c : cases) {
        const auto window = loaded(languageFile(c.bytes));
        EXPECT_EQ(mainWindowTexts(*window), frenchTexts(french)) << c.name;
        if (!c.menu.isEmpty()) {
            EXPECT_EQ(menuCaptions(*window), c.menu) << c.name;
        }
        // The menu lists the section names, or the single design entry when there are none.
        EXPECT_EQ(menuCaptions(*window).size(), std::max<qsizetype>(window->texts().languages().size(), 1))
            << c.name;
    }

    // A 50 MB file is no language file, whatever it starts with.
    const QString big = m_dir.filePath("big.ini");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(english);
        // Fifty blocks of 1,048,576 newlines make a file just over 52 MB after the English header.
        const QByteArray block(1 << 20, '\n');
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    // The stored English is ignored because the file is refused as a whole.
    settings().write(Settings::langu, QStringLiteral("English"));
    const auto window = loaded(big);
    EXPECT_EQ(menuCaptions(*window), QStringList({"Français *"}));
    EXPECT_EQ(mainWindowTexts(*window), frenchTexts(french));
}

TEST_F(MainWindowTexts, LongTextsAreTakenWhole) {
    settings().write(Settings::langu, QStringLiteral("English"));
    const QByteArray longText(100'000, 'y');
    // A 100,000-character text is followed by another entry. The long text is kept whole, and
    // reading goes on after it.
    const auto window = loaded(languageFile("[English]\r\nF105=" + longText + "\r\nF100=File\r\n"));
    EXPECT_EQ(text(*window, "aboutAction"), QString::fromLatin1(longText));
    EXPECT_EQ(title(*window, "fileMenu"), QStringLiteral("File"));
}

TEST_F(MainWindowTexts, AccentedNamesMatchInBothEncodings) {
    settings().write(Settings::langu, QStringLiteral("Français"));
    // The same two sections appear twice: once as single-byte text with CRLF line ends, and once
    // as UTF-8 with a byte order mark and LF line ends. The accented section name must match the
    // stored name in both.
    for (const QByteArray& bytes : {QByteArray("[English]\r\nF100=File\r\n[Fran\xe7"
                                               "ais]\r\nF100=Fichier \xe9\r\n"),
                                    QByteArray("\xef\xbb\xbf[English]\nF100=File\n[Fran\xc3\xa7"
                                               "ais]\nF100=Fichier \xc3\xa9\n")}) {
        const auto window = loaded(languageFile(bytes));
        EXPECT_EQ(menuCaptions(*window), QStringList({"English", "Français *"}));
        EXPECT_EQ(window->texts().selected(), 1);
        EXPECT_EQ(title(*window, "fileMenu"), QStringLiteral("Fichier é"));
    }
}

} // namespace
