/*
 * Tests how Form1 handles languages. On Form_Load the language file's section names become one
 * checkable action each in langues, and the chosen section's keys replace the window's texts. Each
 * test sets languageFile before Form_Load, because the load reads it. LangTest supplies m_dir,
 * settings() and helpers that build language files and collect the window's texts for comparison.
 * Triggering an entry stores its name under Settings::langu and reapplies that section; keys the
 * section lacks keep the previous text. Faulty or oversized files are expected to leave the French
 * design texts, and a faulty text raises one error box.
 */
#include "app/form1.h"
#include "app/settings.h"
#include "lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The capture entry's design caption. When an F112 text is applied, the key combination is
// appended after two spaces, which gives frenchWithKeys with the default keys.
const QString french = QStringLiteral("Commencer la capture");
const QString frenchWithKeys = QStringLiteral("Commencer la capture  CTRL+ SHIFT+ R");

const QStringList english = englishTexts();

// Lists each entry's caption with " *" added to the checked one, so one comparison covers order,
// names and the choice.
QStringList menuCaptions(const Form1& form) {
    QStringList captions;
    for (const QAction* entry : form.langues)
        captions << entry->text() + (entry->isChecked() ? QStringLiteral(" *") : QString());
    return captions;
}

using Form1Language = LangTest;

TEST_F(Form1Language, StartsInTheStoredLanguage) {
    settings().write(Settings::langu, QStringLiteral("English"));
    Form1 form;
    form.languageFile = shippedLanguageFile();
    form.Form_Load();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français", "English *", "Deutsch"}));
    EXPECT_EQ(form.langue->actions(), form.langues);
    // When the stored name matches a section, Label14 shows it; with no match it keeps its design
    // text.
    EXPECT_EQ(form.Label14, QStringLiteral("English"));
    EXPECT_EQ(form.List1, QStringList({"Français", "English", "Deutsch"}));
    EXPECT_EQ(form.List1Index, 1);
    // List2 holds the chosen section's raw key=value lines, 38 of them for English in the shipped
    // file.
    ASSERT_EQ(form.List2.size(), 38);
    EXPECT_EQ(form.List2.front(), QStringLiteral("F100=File"));
    EXPECT_EQ(mainWindowTexts(form), english);
    // Texts without a key stay French.
    EXPECT_EQ(form.options->text(), QStringLiteral("Options"));
    EXPECT_EQ(form.aid->title(), QStringLiteral("?"));
}

TEST_F(Form1Language, StoredLanguageAbsentTakesTheFirst) {
    settings().write(Settings::langu, QStringLiteral("Klingon"));
    Form1 form;
    // The stored name matches no section, so the first one is checked. The setting itself is not
    // rewritten, as the last check shows.
    form.languageFile = languageFile("[Français]\r\nF100=Fichier\r\nF112=Commencer la capture\r\n"
                                     "[English]\r\nF100=File\r\n");
    form.Form_Load();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *", "English"}));
    EXPECT_EQ(form.Label14, QStringLiteral("Label14"));
    EXPECT_EQ(form.List1Index, 0);
    EXPECT_EQ(form.List2, QStringList({"F100=Fichier", "F112=Commencer la capture"}));
    // F112 is present here, so the caption gains the default keys.
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(frenchWithKeys));
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Klingon"));
}

TEST_F(Form1Language, NoFileKeepsTheDesignTexts) {
    Form1 form;
    // A missing file leaves only the design entry, an empty List1 and an index of -1.
    form.languageFile = m_dir.filePath("absent.ini");
    form.Form_Load();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *"}));
    EXPECT_TRUE(form.List1.isEmpty());
    EXPECT_TRUE(form.List2.isEmpty());
    EXPECT_EQ(form.List1Index, -1);
    // Without an F112 entry the capture entry keeps its design caption, without the keys.
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(french));

    // Picking the one entry stores it and changes nothing else.
    settings().write(Settings::langu, QStringLiteral("English"));
    // Triggering the sole entry writes its name over the stored English and changes no text.
    form.langues.front()->trigger();
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Français"));
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *"}));
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(french));
}

TEST_F(Form1Language, PickingALanguageSwitchesEveryTextAndStoresIt) {
    Form1 form;
    form.languageFile = shippedLanguageFile();
    form.Form_Load();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *", "English", "Deutsch"}));
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(frenchWithKeys));

    form.langues.at(1)->trigger();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français", "English *", "Deutsch"}));
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("English"));
    EXPECT_EQ(form.List1Index, 1);
    EXPECT_EQ(mainWindowTexts(form), english);
    // Label14 is not set to the picked name; it still shows Français.
    EXPECT_EQ(form.Label14, QStringLiteral("Français"));

    form.langues.at(2)->trigger();
    EXPECT_EQ(settings().read(Settings::langu), QStringLiteral("Deutsch"));
    EXPECT_EQ(form.ap->text(), QStringLiteral("Über"));
    EXPECT_EQ(form.comm->text(), QStringLiteral("Aufnahme starten  CTRL+ SHIFT+ R"));

    // Going back to the first section gives the same texts as the initial load.
    form.langues.at(0)->trigger();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *", "English", "Deutsch"}));
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(frenchWithKeys));
}

TEST_F(Form1Language, MissingKeysKeepThePreviousLanguagesText) {
    settings().write(Settings::langu, QStringLiteral("A"));
    Form1 form;
    // Section B defines only F100, so after the switch F105 and F112 keep A's texts, not the
    // design ones.
    form.languageFile = languageFile("[A]\r\nF100=File A\r\nF105=About A\r\nF112=Go A\r\n"
                                     "[B]\r\nF100=File B\r\n");
    form.Form_Load();
    EXPECT_EQ(form.ap->text(), QStringLiteral("About A"));
    form.langues.at(1)->trigger();
    EXPECT_EQ(form.fich->title(), QStringLiteral("File B"));
    EXPECT_EQ(form.ap->text(), QStringLiteral("About A"));
    EXPECT_EQ(form.comm->text(), QStringLiteral("Go A  CTRL+ SHIFT+ R"));
}

TEST_F(Form1Language, EntriesAppliedInFileOrderTheLastWinning) {
    Form1 form;
    // F100 appears twice, and the later line wins with the text cut at its unquoted comma. The
    // lower-case f101 does not count as F101, so enreg keeps its design caption. The quoted line
    // keeps its comma, and only the first = splits key from text, with the second F109 winning.
    form.languageFile = languageFile("[X]\r\nF100=first\r\nf101=lower\r\nF100=second, third\r\n"
                                     "\"F108=a, b\"\r\nF109=x=y\r\nF109=x=z\r\n");
    form.Form_Load();
    EXPECT_EQ(form.fich->title(), QStringLiteral("second"));
    EXPECT_EQ(form.enreg->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(form.Frame1->title(), QStringLiteral("a, b"));
    EXPECT_EQ(form.Option1->text(), QStringLiteral("x=z"));
}

TEST_F(Form1Language, SectionWithoutF112KeepsTheDesignCaption) {
    Form1 form;
    form.languageFile = languageFile("[Français]\r\nF100=Fichier\r\n");
    form.Form_Load();
    // Without F112, both the caption and button 2's tooltip stay the bare design text with no keys
    // appended.
    EXPECT_EQ(form.comm->text(), french);
    EXPECT_EQ(form.button(2)->toolTip(), french);
}

TEST_F(Form1Language, KeyCombinationFollowsTheLists) {
    // Settings hold list indexes. Index 0 of the first list is its empty item and index 1 of the
    // second is ALT. 99 lies past the key list, which leaves that part empty.
    settings().write(Settings::cle1, QStringLiteral("0"));
    settings().write(Settings::cle2, QStringLiteral("1"));
    settings().write(Settings::cle3, QStringLiteral("99"));
    Form1 form;
    form.languageFile = shippedLanguageFile();
    form.Form_Load();
    EXPECT_EQ(form.comm->text(), QStringLiteral("Commencer la capture  + ALT+ "));
}

TEST_F(Form1Language, ExitPromptFollowsTheLanguage) {
    settings().write(Settings::langu, QStringLiteral("English"));
    Form1 form;
    form.languageFile = shippedLanguageFile();
    form.Form_Load();
    form.show();
    // One Cancel for each close. Each close shows the quit prompt, recorded as title|text, and a
    // cancelled prompt keeps the window open.
    MessageBoxAnswerer answers({QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel});
    form.close();
    form.langues.at(0)->trigger();
    form.close();
    // The file is swapped before the next pick, and that pick reads the new file. Its English
    // section has only F118, so the title changes while the prompt text keeps the French of the
    // previous pick.
    form.languageFile = languageFile("[English]\r\nF118=Really?\r\n");
    form.langues.at(1)->trigger();
    form.close();
    EXPECT_EQ(answers.shown,
              QStringList({"Confirm|Do you want to quit?", "Confirmation|Voulez-vous quitter ?",
                           "Really?|Voulez-vous quitter ?"}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Text6, QStringLiteral("Really?"));
}

TEST_F(Form1Language, EmptyMenuCaptionIsAFaultyFile) {
    // "F105" without "=" is the empty text, which a menu entry cannot take.
    for (const QByteArray& faulty : {QByteArray("F100="), QByteArray("F105"), QByteArray("F116=  ")}) {
        Form1 form;
        // The faulty line sits between two good ones. Save, from the line before it, is applied,
        // while the texts compared from the third onward stay French.
        form.languageFile = languageFile("[X]\r\nF101=Save\r\n" + faulty + "\r\nF102=Print\r\n");
        // Ok answers the error box raised during the load, and Cancel answers the quit prompt that
        // follows once the window is shown.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Cancel});
        form.Form_Load();
        EXPECT_EQ(form.enreg->text(), QStringLiteral("Save"));
        EXPECT_EQ(mainWindowTexts(form).mid(2), frenchTexts(french).mid(2)) << faulty.toStdString();
        EXPECT_EQ(answers.shown, QStringList({"Glanzer|Erreur dans le fichier de langages"}));

        // The window closes the normal way, once shown: the quit prompt, here cancelled.
        form.show();
        // The close happens through the event loop after show, so the test waits up to five
        // seconds for the second box.
        EXPECT_TRUE(QTest::qWaitFor([&answers] { return answers.shown.size() == 2; }, 5000));
        ASSERT_EQ(answers.shown.size(), 2);
        EXPECT_EQ(answers.shown.at(1), QStringLiteral("Confirmation|Voulez-vous quitter ?"));
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(Form1Language, BadFilesStartInFrench) {
    QRandomGenerator random(42);
    // fillRange counts 32-bit words, hence size / 4 for these 300 000 bytes.
    QByteArray garbage(300'000, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    const QByteArray english = "[English]\r\nF100=File\r\nF112=Start\r\n";
    const QByteArray longLine(100'000, 'x');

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
    for (const auto& c : cases) {
        Form1 form;
        form.languageFile = languageFile(c.bytes);
        form.Form_Load();
        EXPECT_EQ(mainWindowTexts(form), frenchTexts(french)) << c.name;
        if (!c.menu.isEmpty()) {
            EXPECT_EQ(menuCaptions(form), c.menu) << c.name;
        }
        // Each case must give one menu entry per section found, or the single design entry when
        // none is found.
        EXPECT_EQ(form.langues.size(), std::max<qsizetype>(form.List1.size(), 1)) << c.name;
    }

    // A 50 MB file is no language file, whatever it starts with.
    const QString big = m_dir.filePath("big.ini");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(english);
        // Fifty blocks of 1 MiB of line feeds follow a valid English section. The file's size
        // alone is expected to reject it, so the stored English is not applied.
        const QByteArray block(1 << 20, '\n');
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    settings().write(Settings::langu, QStringLiteral("English"));
    Form1 form;
    form.languageFile = big;
    form.Form_Load();
    EXPECT_EQ(menuCaptions(form), QStringList({"Français *"}));
    EXPECT_EQ(mainWindowTexts(form), frenchTexts(french));
}

TEST_F(Form1Language, LongTextsAreTakenWhole) {
    settings().write(Settings::langu, QStringLiteral("English"));
    const QByteArray longText(100'000, 'y');
    Form1 form;
    // A 100 000-character text is taken whole, and the key after it is still read.
    form.languageFile = languageFile("[English]\r\nF105=" + longText + "\r\nF100=File\r\n");
    form.Form_Load();
    EXPECT_EQ(form.ap->text(), QString::fromLatin1(longText));
    EXPECT_EQ(form.fich->title(), QStringLiteral("File"));
}

TEST_F(Form1Language, AccentedNamesMatchInBothEncodings) {
    settings().write(Settings::langu, QStringLiteral("Français"));
    // The same sections in two encodings, the second opening with a byte-order mark and using bare
    // line feeds. Both must give the same names and text.
    for (const QByteArray& bytes : {QByteArray("[English]\r\nF100=File\r\n[Fran\xe7"
                                               "ais]\r\nF100=Fichier \xe9\r\n"),
                                    QByteArray("\xef\xbb\xbf[English]\nF100=File\n[Fran\xc3\xa7"
                                               "ais]\nF100=Fichier \xc3\xa9\n")}) {
        Form1 form;
        form.languageFile = languageFile(bytes);
        form.Form_Load();
        EXPECT_EQ(form.Label14, QStringLiteral("Français"));
        EXPECT_EQ(menuCaptions(form), QStringList({"English", "Français *"}));
        EXPECT_EQ(form.fich->title(), QStringLiteral("Fichier é"));
    }
}

} // namespace
