/*
 * Checks the reading of the language file. The file is looked for beside the program and in the
 * data folders. It is read only when it is a regular file of at most maxLanguageFileSize bytes.
 * Its section names are listed from "[name]" headers, and one section's entries can be cut out.
 * Headers and entries are split like fields: an unquoted comma splits an entry, quotes keep one
 * whole, and surrounding blanks are dropped.
 */
#include "lang/language_file.h"
#include "lang/text_decoding.h"

#include "tests/support/fifo_reader_guard.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace glanzer;

namespace {

// Laid out so the section tests show what survives: lines before the first header belong to no
// section, the blank line is dropped, leading blanks go, the unquoted comma splits an entry and
// the quoted one does not.
const QString twoLanguages = QStringLiteral("; no language yet\r\n"
                                            "F100=orphan\r\n"
                                            "[Français]\r\n"
                                            "F100=Fichier\r\n"
                                            "\r\n"
                                            "  F101=Enregistrer\r\n"
                                            "[English]\r\n"
                                            "F100=File, save\r\n"
                                            "\"F105=About, us\"\r\n");

// Path of a file in the lang folder of the test fixtures.
QString fixture(const char* name) {
    return TestEnv::fixturesDir() + QStringLiteral("/lang/") + QLatin1String(name);
}

// A field starting with "[" counts as a header even without a closing bracket, as "[" and "[x"
// show with empty names, while "x[Deutsch]" does not; a repeated name is listed each time.
TEST(LanguageFile, NamesInFileOrder) {
    const struct {
        const char* name;
        QString text;
        QStringList names;
    } cases[] = {
        {"empty file", "", {}},
        {"no header", "F100=a\r\nF101=b", {}},
        {"two sections", twoLanguages, {"Français", "English"}},
        {"three sections, same name twice", "[A]\r\n[B]\r\n[A]", {"A", "B", "A"}},
        {"empty and lone bracket headers", "[]\r\n[\r\n[x", {"", "", ""}},
        {"header with blanks", "  [English]  \r\n", {"English"}},
        {"header that is no header", "x[Deutsch]\r\n", {}},
        {"quoted header", "\"[Deutsch, Schweiz]\"", {"Deutsch, Schweiz"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lang::languageNames(c.text), c.names) << c.name;
}

// Only the first maxLanguages headers are listed; the ten sections after them are ignored.
TEST(LanguageFile, NamesStopAtTheLimit) {
    QString text;
    for (int i = 0; i < Lang::maxLanguages + 10; ++i)
        text += QStringLiteral("[L%1]\r\nF100=%1\r\n").arg(i);
    const QStringList names = Lang::languageNames(text);
    ASSERT_EQ(names.size(), Lang::maxLanguages);
    EXPECT_EQ(names.front(), QStringLiteral("L0"));
    EXPECT_EQ(names.back(), QStringLiteral("L%1").arg(Lang::maxLanguages - 1));
}

// With an empty next name, an empty header "[]" ends the last section; a blank field is dropped
// from the entries; and when a name occurs twice, only its first section is read.
TEST(LanguageFile, SectionRunsFromItsHeaderToTheNextName) {
    const struct {
        const char* name;
        QString text;
        QString language;
        QString next;
        QStringList entries;
    } cases[] = {
        {"first section", twoLanguages, "Français", "English", {"F100=Fichier", "F101=Enregistrer"}},
        {"last section runs to the end",
         twoLanguages,
         "English",
         "",
         {"F100=File", "save", "F105=About, us"}},
        {"missing section", twoLanguages, "Deutsch", "", {}},
        {"name must match exactly", twoLanguages, "english", "", {}},
        {"empty file", "", "Français", "", {}},
        // Only the next name of the list ends a section; another header is a field like any other.
        {"stops at the next name only",
         "[A]\r\nF100=a\r\n[C]\r\nF100=c\r\n[B]\r\nF100=b",
         "A",
         "B",
         {"F100=a", "[C]", "F100=c"}},
        {"last section stops at an empty header", "[A]\r\nF100=a\r\n[]\r\nF100=z", "A", "", {"F100=a"}},
        {"first header of that name", "[A]\r\nF100=1\r\n[B]\r\n[A]\r\nF100=2", "A", "B", {"F100=1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lang::sectionEntries(c.text, c.language, c.next), c.entries) << c.name;
}

// The same content in Windows-1252, UTF-8 and UTF-8 with a byte-order mark must read alike,
// including characters such as “ ” and € that Windows-1252 holds above 0x7F.
TEST(LanguageFile, AccentedFilesInBothEncodings) {
    for (const char* name : {"windows1252.ini", "utf8.ini", "utf8_bom.ini"}) {
        const auto text = Lang::readLanguageFile(fixture(name));
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(Lang::languageNames(*text), QStringList({"Français", "English"})) << name;
        EXPECT_EQ(Lang::sectionEntries(*text, u"Français", u"English"),
                  QStringList({"F100=Fichier", "F129=Paramètres Mail"}))
            << name;
        EXPECT_EQ(Lang::sectionEntries(*text, u"English", u""),
                  QStringList({"F100=File", QStringLiteral("F129=Mail “settings” €")}))
            << name;
    }
}

// An absent file and a folder give no text, and an empty file gives a present but empty text. A
// file of exactly maxLanguageFileSize bytes is read, its padding of line feeds giving only dropped
// blank fields. One byte more gives no text at all.
TEST(LanguageFile, MissingEmptyAndOversizedFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(Lang::readLanguageFile(dir.filePath("absent.ini")));
    EXPECT_FALSE(Lang::readLanguageFile(dir.path()));

    QFile empty(dir.filePath("empty.ini"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(Lang::readLanguageFile(empty.fileName()), QString());

    const QByteArray head = "[English]\r\nF100=File\r\n";
    QFile full(dir.filePath("full.ini"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write(head + QByteArray(Lang::maxLanguageFileSize - head.size(), '\n'));
    full.close();
    const auto text = Lang::readLanguageFile(full.fileName());
    ASSERT_TRUE(text);
    EXPECT_EQ(Lang::sectionEntries(*text, u"English", u""), QStringList({"F100=File"}));

    ASSERT_TRUE(full.open(QIODevice::Append));
    full.write("\n");
    full.close();
    EXPECT_FALSE(Lang::readLanguageFile(full.fileName()));
}

// Opening a FIFO for reading blocks until a writer comes; readReturnsWithoutWriter fails if the
// read does not return, and the result must be no text. The /dev/null device is refused as well.
TEST(LanguageFile, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Given a value first, so the check below shows that the call ran and cleared it.
    std::optional<QString> text = QStringLiteral("unread");
    EXPECT_TRUE(readReturnsWithoutWriter(fifo, [&] { text = Lang::readLanguageFile(fifo); }));
    EXPECT_FALSE(text);
    EXPECT_FALSE(Lang::readLanguageFile(QStringLiteral("/dev/null")));

    // A link to a regular file is read through.
    ASSERT_TRUE(QFile::link(fixture("utf8.ini"), dir.filePath("link.ini")));
    EXPECT_EQ(Lang::readLanguageFile(dir.filePath("link.ini")), Lang::readLanguageFile(fixture("utf8.ini")));
    EXPECT_TRUE(Lang::readLanguageFile(dir.filePath("link.ini")));
}

// The fixed seed gives the same bytes each run. The decoded size must equal the byte count, one
// character per byte. Names and sections are walked only to show that parsing ends.
TEST(LanguageFile, GarbageReadsWithoutFault) {
    QRandomGenerator random(6);
    QByteArray garbage(Lang::maxLanguageFileSize, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    const QString text = Lang::decodeLanguageFile(garbage);
    EXPECT_EQ(text.size(), garbage.size());
    const QStringList names = Lang::languageNames(text);
    for (const QString& name : names)
        Lang::sectionEntries(text, name, QString());
    EXPECT_LT(names.size(), 1000);
}

// Candidates come in search order: the program's folder, then ../share/glanzer beside it, then
// each data folder's glanzer subfolder; a trailing slash is not doubled, and joining with "/" adds
// no second slash.
TEST(LanguageFile, LookedUpBesideTheProgramThenInTheDataFolders) {
    EXPECT_EQ(
        Lang::languageFileCandidates("/opt/glanzer/bin", {"/home/u/.local/share", "/usr/share/"}),
        QStringList({"/opt/glanzer/bin/glanzerlang.ini", "/opt/glanzer/bin/../share/glanzer/glanzerlang.ini",
                     "/home/u/.local/share/glanzer/glanzerlang.ini", "/usr/share/glanzer/glanzerlang.ini"}));
    EXPECT_EQ(Lang::pathInFolder("/", u"glanzerlang.ini"), "/glanzerlang.ini");
    EXPECT_EQ(Lang::pathInFolder("/bin", u"glanzerlang.ini"), "/bin/glanzerlang.ini");
}

} // namespace
