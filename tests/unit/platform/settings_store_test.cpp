/*
 * Checks a settings store that keeps text values in an INI-style file, in sections named by a
 * registry-like key path. The RegistryTest fixture gives each test a fresh temporary folder.
 * open() builds a store for settingsKey on that folder's file, while writeRaw, readRaw and stamp
 * reach the file without the store, to set up bytes and to check them afterwards. The tests cover
 * names matched without case, values that survive any text, and rewrites that keep every other
 * byte. They also cover refused writes that leave the old file whole, defaults added by
 * writeMissing, unreadable files, and the default path under XDG_CONFIG_HOME.
 */
#include "platform/settings_store.h"
#include "tests/support/fifo_reader_guard.h"
#include "tests/support/private_mount.h"
#include "tests/support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace glanzer;

namespace {

// The section every fixture store reads and writes; the raw headers the tests build spell the same
// path.
const QString settingsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer");

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The glanzer subfolder does not exist until writeRaw or the store's first write makes it, so
    // a test that never writes starts with no file and no folder.
    QString file() const { return dir.path() + QStringLiteral("/glanzer/registry.ini"); }
    // The store is returned by value, so each call gives a separate instance on the same file;
    // tests use two of them to see whether one's write reaches the other.
    SettingsStore open() const {
        SettingsStore reg(file());
        reg.setKeyPath(settingsKey);
        return reg;
    }
    // An ASSERT in this void helper only returns from the helper; the calling test carries on with
    // whatever was or was not written.
    void writeRaw(const QByteArray& bytes) const {
        QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The file's inode and modification time: every write puts a new file in place.
    std::pair<ino_t, std::int64_t> stamp() const {
        struct stat info {};
        // lstat stamps a symbolic link itself and not its target. A missing file gives {0, 0}, so
        // two stamps of a missing file compare equal.
        if (::lstat(QFile::encodeName(file()).constData(), &info) != 0)
            return {0, 0};
        // Seconds and nanoseconds folded into one count, e.g. 5 s and 20 ns give 5000000020, so
        // two rewrites within the same second still differ.
        return {info.st_ino, std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    QByteArray readRaw() const {
        QFile f(file());
        // A file that cannot be opened reads as empty, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(RegistryTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    SettingsStore reg = open();
    EXPECT_FALSE(reg.contains(QStringLiteral("clé1")));
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QString());
    EXPECT_TRUE(reg.write(QStringLiteral("clé1"), QStringLiteral("1")));
    EXPECT_TRUE(QFile::exists(file()));
    EXPECT_TRUE(reg.contains(QStringLiteral("clé1")));
}

// The reader was made before either write and is never reopened, so each read has to reflect the
// file as it stands after the writer's change.
TEST_F(RegistryTest, WritesAreSeenAtOnceByAnotherInstance) {
    SettingsStore writer = open();
    SettingsStore reader = open();
    writer.write(QStringLiteral("Langu"), QStringLiteral("Français"));
    EXPECT_EQ(reader.read(QStringLiteral("Langu")), QStringLiteral("Français"));
    writer.write(QStringLiteral("Langu"), QStringLiteral("English"));
    EXPECT_EQ(reader.read(QStringLiteral("Langu")), QStringLiteral("English"));
}

// The name is stored as written, here with an accent, and matches another spelling only when the
// two differ by case: "CLÉ1" matches and "cle1" does not.
TEST_F(RegistryTest, ValueNamesKeepTheirSpellingAndMatchWithoutCase) {
    SettingsStore reg = open();
    reg.write(QStringLiteral("clé1"), QStringLiteral("1"));
    EXPECT_FALSE(reg.contains(QStringLiteral("cle1"))); // the accent is part of the name
    EXPECT_TRUE(reg.contains(QStringLiteral("CLÉ1")));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("clé1=1"));
}

// The texts hold an empty string, leading and trailing blanks, extra '=' signs, both kinds of line
// break, a backslash, brackets and non-ASCII letters. Each must come back unchanged through a
// fresh store that only reads the file, so the store has to encode them on write and decode them
// on read.
TEST_F(RegistryTest, ValuesComeBackAsTyped) {
    SettingsStore reg = open();
    const QStringList texts = {QString(),
                               QStringLiteral("  blanks  "),
                               QStringLiteral("a=b=c"),
                               QStringLiteral("line\nbreak\r\nand \\ backslash"),
                               QStringLiteral("[not a key]"),
                               QStringLiteral("ünïcødé ✓")};
    for (int i = 0; i < texts.size(); ++i)
        reg.write(QStringLiteral("v%1").arg(i), texts[i]);
    SettingsStore again = open();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(again.contains(QStringLiteral("v%1").arg(i)));
        EXPECT_EQ(again.read(QStringLiteral("v%1").arg(i)), texts[i]);
    }
}

TEST_F(RegistryTest, KeysAreSeparate) {
    SettingsStore reg(file());
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    reg.write(QStringLiteral("x"), QStringLiteral("parent"));
    // The child path differs in case and has a trailing backslash, yet it must still be a key
    // apart from its parent: its x is written and read without touching the parent's.
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Glanzer\\Glanzer\\"));
    EXPECT_FALSE(reg.contains(QStringLiteral("x")));
    reg.write(QStringLiteral("x"), QStringLiteral("child"));
    EXPECT_EQ(reg.read(QStringLiteral("x")), QStringLiteral("child"));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    EXPECT_EQ(reg.read(QStringLiteral("x")), QStringLiteral("parent"));
}

TEST_F(RegistryTest, CorruptFileKeepsWhatCanBeRead) {
    // The explicit length of 13 keeps the leading zero byte and the invalid UTF-8 that follows it
    // in the array, so the file starts with bytes that are not text.
    QByteArray junk("\x00\xff\xfe garbage\n[", 13);
    junk += "HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nLangu=English\n=novalue\nnoequals\n";
    for (int i = 0; i < 2000; ++i)
        junk += char(i * 37 % 256);
    junk += "\nclé3=4\n";
    writeRaw(junk);
    SettingsStore reg = open();
    // Only the lines under the good header are checked: Langu must be found both before and after
    // a write that rewrites the damaged file.
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_TRUE(reg.write(QStringLiteral("clé1"), QStringLiteral("0")));
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("0"));
}

TEST_F(RegistryTest, UnwritableFolderIsNoFailure) {
    // Permission bits do not stop root, so the refused write could not be provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through any permission bits";
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    // With mode 0500 the folder can be entered and read but nothing can be created in it. The
    // write must then report failure, and contains must not report a value that was never stored.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0500), 0);
    SettingsStore reg = open();
    EXPECT_FALSE(reg.write(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_FALSE(reg.contains(QStringLiteral("Langu")));
    // Write permission is restored so the temporary folder can be removed.
    chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0700);
}

TEST_F(RegistryTest, FolderInPlaceOfTheFileIsNoFailure) {
    // mkpath makes registry.ini itself a directory, which the store can neither read as settings
    // nor replace.
    QDir().mkpath(file());
    SettingsStore reg = open();
    EXPECT_FALSE(reg.write(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QString());
}

TEST_F(RegistryTest, FullDiskKeepsTheOldFileWhole) {
    const QString folder = dir.path() + QStringLiteral("/glanzer");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mounts a small private tmpfs over the folder so the disk can be filled without touching the
    // real one; a non-empty result is the reason the mount failed.
    const QString why = PrivateMount::mountTmpfs(folder, 64);
    if (!why.isEmpty())
        GTEST_SKIP() << "no private tmpfs available: " << why.toStdString();
    SettingsStore reg = open();
    ASSERT_TRUE(reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org")));
    ASSERT_TRUE(reg.write(QStringLiteral("MailEnvoiDe"), QStringLiteral("moi@example.org")));
    const QByteArray before = readRaw();

    const int filler = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const QByteArray block(4096, 'x');
    // The loop ends on the first write that returns 0 or -1, which on a full tmpfs is the ENOSPC
    // failure checked next.
    while (::write(filler, block.constData(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(filler);

    // A missing default, a changed value, a new key: all refused.
    EXPECT_FALSE(reg.write(QStringLiteral("clé1"), QStringLiteral("1")));
    EXPECT_FALSE(reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.other.org")));
    EXPECT_FALSE(reg.writeMissing({{QStringLiteral("Langu"), QStringLiteral("Français")}}));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\New"));
    EXPECT_FALSE(reg.write(QStringLiteral("x"), QStringLiteral("1")));
    reg.setKeyPath(settingsKey);
    EXPECT_EQ(readRaw(), before);
    // Hidden and System are included so that a leftover dot-file or temporary file from a failed
    // rewrite would show up in the list.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"filler", "registry.ini"}));
    // The value written before the disk filled must still be read back after all the refused
    // writes.
    EXPECT_EQ(reg.read(QStringLiteral("MailEnvoiDe")), QStringLiteral("moi@example.org"));
    ::umount(QFile::encodeName(folder).constData());
}

TEST_F(RegistryTest, ManyValuesAllComeBack) {
    const int count = 100000;
    const QByteArray header = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\n";
    QByteArray stored;
    // Built without a temporary per value: the sanitizer build records a stack for each.
    for (int i = 0; i < count; ++i) {
        char number[16];
        // to_chars returns the end of the digits it wrote, so the view covers exactly those
        // digits; 16 bytes are enough for any int.
        const QByteArrayView digits(number, std::to_chars(number, number + sizeof number, i).ptr - number);
        stored.append('v').append(digits).append('=');
        if (i == 7)
            stored.append("first\n");
        else
            stored.append("texte ").append(digits).append('\n');
    }
    // A name given again, in any case: its last line holds its text.
    writeRaw(header + "clé1=un\n" + stored + "V7=later\nCLÉ1=deux\n");

    SettingsStore reg = open();
    // The sample indexes include 65536, beyond what 16 bits can count, and the last index.
    for (int i : {0, 1, 4242, 65536, count - 1})
        EXPECT_EQ(reg.read(QStringLiteral("v%1").arg(i)), QStringLiteral("texte %1").arg(i));
    EXPECT_EQ(reg.read(QStringLiteral("v7")), QStringLiteral("later"));
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("deux"));
    // Names run from v0 to v99999, so v100000 is not there before it is written.
    EXPECT_FALSE(reg.contains(QStringLiteral("v%1").arg(count)));

    // Written back whole: every other line as it was, the new value after the key's last one.
    const QByteArray before = readRaw();
    // Appending the new name adds exactly one line, placed after the section's last line (here the
    // file's last line, CLÉ1=deux), and leaves every earlier byte alone.
    ASSERT_TRUE(reg.write(QStringLiteral("v%1").arg(count), QStringLiteral("new")));
    EXPECT_EQ(readRaw(), before + "v" + QByteArray::number(count) + "=new\n");
    // A name given again: the first line takes the text, the later ones go.
    ASSERT_TRUE(reg.write(QStringLiteral("V7"), QStringLiteral("seven")));
    // V7 ends with two lines: v7=first becomes V7=seven in its own place, spelled as the write
    // gave it, and V7=later is removed. The clé1 lines are left as they were.
    EXPECT_EQ(readRaw(), header + "clé1=un\n" + QByteArray(stored).replace("v7=first\n", "V7=seven\n") +
                             "CLÉ1=deux\nv" + QByteArray::number(count) + "=new\n");
}

TEST_F(RegistryTest, FifoInPlaceOfTheFileReadsAsMissing) {
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    SettingsStore reg = open();
    // found and text start with values the calls must overwrite, so the checks below fail if the
    // store's call never completed inside readReturnsWithoutWriter.
    bool found = true;
    QString text = QStringLiteral("unread");
    EXPECT_TRUE(readReturnsWithoutWriter(file(), [&] { found = reg.contains(QStringLiteral("Langu")); }));
    EXPECT_TRUE(readReturnsWithoutWriter(file(), [&] { text = reg.read(QStringLiteral("Langu")); }));
    EXPECT_FALSE(found);
    EXPECT_EQ(text, QString());
    // Being missing, it is replaced by the first write.
    bool written = false;
    EXPECT_TRUE(readReturnsWithoutWriter(
        file(), [&] { written = reg.write(QStringLiteral("Langu"), QStringLiteral("English")); }));
    EXPECT_TRUE(written);
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
}

TEST_F(RegistryTest, LinkedFileStaysALink) {
    // Settings kept with the user's other configuration files, linked into place.
    QDir().mkpath(dir.path() + QStringLiteral("/dotfiles"));
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    writeRaw("[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nLangu=English\n");
    const QString kept = dir.path() + QStringLiteral("/dotfiles/registry.ini");
    ASSERT_TRUE(QFile::rename(file(), kept));
    // The link is relative to the glanzer folder, so it points at dotfiles/registry.ini next to
    // it.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/registry.ini"), file()));
    SettingsStore reg = open();
    ASSERT_TRUE(reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org")));
    // The write has to go through to the link's target: registry.ini is still a link afterwards.
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    // A store opened on the target's own path sees both the old value and the new one.
    SettingsStore direct(kept);
    direct.setKeyPath(settingsKey);
    EXPECT_EQ(direct.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_EQ(direct.read(QStringLiteral("MailSMTP")), QStringLiteral("smtp.example.org"));
}

// A change rewrites only the lines it changes: every other byte comes back as it was, whatever
// its encoding, line ends or meaning.
TEST_F(RegistryTest, WritesKeepEveryOtherLineAsItWas) {
    // The key's header without its line end, so each case can attach its own line ending.
    const QByteArray k = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]";
    struct Case {
        const char* what;
        QByteArray before;
        QString name;
        QString text;
        QByteArray after;
    };
    // The "no file" and "the key missing" cases both end with an empty line after the new section.
    // A name given again keeps only its first line; when the key itself is given again, only its
    // first section is written, and that section's value is what read returns.
    const Case cases[] = {
        {"no file", "", "clé1", "1", k + "\nclé1=1\n\n"},
        {"text in another encoding",
         k + "\nMailEnvoiDe=andr\xe9\nLangu=Fran\xe7"
             "ais\n",
         "clé1", "1",
         k + "\nMailEnvoiDe=andr\xe9\nLangu=Fran\xe7"
             "ais\nclé1=1\n"},
        {"a value changed in its place",
         k + "\nLangu=Fran\xe7"
             "ais\nclé1=1\nMailSMTP=\xff\n",
         "CLÉ1", "2",
         k + "\nLangu=Fran\xe7"
             "ais\nCLÉ1=2\nMailSMTP=\xff\n"},
        {"Windows line ends", k + "\r\nLangu=A\r\nclé1=1\r\n", "Langu", "B", k + "\r\nLangu=B\r\nclé1=1\r\n"},
        {"no line end at the end", k + "\nLangu=A", "clé1", "1", k + "\nLangu=A\nclé1=1\n"},
        {"another key and lines not understood",
         "; note\n[Autre]\nx=\xff\n" + k + "\nnoequals\n=novalue\n\n[Suite]\ny=\x80\n", "clé1", "1",
         "; note\n[Autre]\nx=\xff\n" + k + "\nclé1=1\nnoequals\n=novalue\n\n[Suite]\ny=\x80\n"},
        {"the key missing", "[Autre]\nx=\xe9", "clé1", "1", "[Autre]\nx=\xe9\n" + k + "\nclé1=1\n\n"},
        {"a name given again", k + "\nclé1=a\nx=1\nCLÉ1=b\n", "clé1", "c", k + "\nclé1=c\nx=1\n"},
        {"the key given again", k + "\na=1\n" + k + "\nclé1=old\n", "clé1", "1",
         k + "\na=1\nclé1=1\n" + k + "\nclé1=old\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file());
        // An empty before stands for no file at all, not for an empty file.
        if (!c.before.isEmpty())
            writeRaw(c.before);
        SettingsStore reg = open();
        EXPECT_TRUE(reg.write(c.name, c.text));
        EXPECT_EQ(readRaw(), c.after);
        // Reading the name back through the same store must give the written text, even when the
        // file also holds other spellings or other sections.
        EXPECT_EQ(reg.read(c.name), c.text);
    }
}

// Missing values are added in one write; a file that holds them all, in any case and even
// empty, is not written at all.
TEST_F(RegistryTest, MissingValuesAreWrittenOnce) {
    const QByteArray k = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]";
    // MailSMTP's default is the empty string, so a value can be present and empty.
    const std::vector<SettingsStore::Value> defaults = {
        {"Langu", "Français"}, {"clé1", "1"}, {"MailSMTP", ""}};
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after; // empty: the file is not written
    };
    // In "some present", CLÉ1 with an empty text counts as present, and only Langu and MailSMTP
    // are appended, in the defaults' order. In "all present", every name differs from its default
    // only in case.
    const Case cases[] = {
        {"no file", "", k + "\nLangu=Français\nclé1=1\nMailSMTP=\n\n"},
        {"some present", k + "\nCLÉ1=\nautre=\xe9\n", k + "\nCLÉ1=\nautre=\xe9\nLangu=Français\nMailSMTP=\n"},
        {"all present", k + "\nmailsmtp=\nLANGU=Deutsch\nclé1=9\n", ""},
        {"only under another key", "[Autre]\nLangu=x\nclé1=1\nMailSMTP=\n",
         "[Autre]\nLangu=x\nclé1=1\nMailSMTP=\n" + k + "\nLangu=Français\nclé1=1\nMailSMTP=\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file());
        if (!c.before.isEmpty())
            writeRaw(c.before);
        const auto before = stamp();
        SettingsStore reg = open();
        EXPECT_TRUE(reg.writeMissing(defaults));
        EXPECT_EQ(readRaw(), c.after.isEmpty() ? c.before : c.after);
        if (c.after.isEmpty()) {
            // An unchanged inode and modification time show that the file was not replaced, which
            // equal bytes alone could not prove.
            EXPECT_EQ(stamp(), before);
        }
    }
}

// Start-up over a file of many values and none of the defaults: they are added in one write,
// and the next start writes nothing.
TEST_F(RegistryTest, ManyValuesAndNoDefaultsTakeOneWriteThenNone) {
    QByteArray before = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\n";
    for (int i = 0; i < 100000; ++i)
        before.append("v").append(QByteArray::number(i)).append("=texte\n");
    writeRaw(before);
    const std::vector<SettingsStore::Value> defaults = {{"Langu", "Français"}, {"clé1", "1"}};
    SettingsStore reg = open();
    ASSERT_TRUE(reg.writeMissing(defaults));
    // The section already exists, so the two defaults are appended with no empty line after them,
    // unlike a newly added section.
    EXPECT_EQ(readRaw(), before + "Langu=Français\nclé1=1\n");
    const auto written = stamp();
    // A second store over the rewritten file finds both defaults and must leave the file as it is.
    ASSERT_TRUE(open().writeMissing(defaults));
    EXPECT_EQ(stamp(), written);
}

// A file that exists but cannot be read whole is never replaced: what is written lives in
// memory, seen by every copy of the store, until the file can be read again.
TEST_F(RegistryTest, UnreadableFileIsLeftAsItIs) {
    const QByteArray k = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\n";
    const qint64 bound = 64;
    // The 8 is the byte length of "\nclé=1\n", with é taking two bytes in UTF-8, so 46 header
    // bytes, 10 x and 8 bytes come to exactly 64, as the next line asserts.
    const QByteArray exactly = k + QByteArray(bound - k.size() - 8, 'x') + "\nclé=1\n";
    ASSERT_EQ(exactly.size(), bound);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool readable;
    };
    std::vector<Case> cases = {
        {"at the bound", [&] { writeRaw(exactly); }, true},
        {"beyond the bound", [&] { writeRaw(exactly + "y"); }, false},
        {"an I/O error",
         [&] {
             QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
             // Reading /proc/self/mem from its start fails, so the file exists but cannot be read.
             ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), file()));
         },
         false},
    };
    // Root reads a file with mode 0, so the refused case is only added for other users.
    if (geteuid() != 0)
        cases.push_back({"refused",
                         [&] {
                             writeRaw(k + "clé1=1\n");
                             ASSERT_EQ(chmod(QFile::encodeName(file()).constData(), 0), 0);
                         },
                         false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file());
        c.make();
        const bool link = QFileInfo(file()).isSymLink();
        // The link's target is never read here; only plain files have their bytes saved for the
        // check at the end.
        const QByteArray bytes = link ? QByteArray() : readRaw();
        const auto before = stamp();
        // The second argument is the largest file, in bytes, the store will read.
        SettingsStore reg(file(), bound);
        reg.setKeyPath(settingsKey);
        EXPECT_EQ(reg.readFailure().has_value(), !c.readable);
        if (c.readable) {
            EXPECT_EQ(reg.read(QStringLiteral("clé")), QStringLiteral("1"));
            continue;
        }
        EXPECT_FALSE(reg.readFailure()->isEmpty());
        EXPECT_FALSE(reg.contains(QStringLiteral("clé1")));
        // writeMissing reports failure, but the default is kept in memory and read back on the
        // next line.
        EXPECT_FALSE(reg.writeMissing({{QStringLiteral("clé1"), QStringLiteral("1")}}));
        EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("1"));
        // A copy's refused write is seen through the original, so copies share what is held in
        // memory; a new store on the same file does not see it.
        SettingsStore copy = reg;
        EXPECT_FALSE(copy.write(QStringLiteral("Langu"), QStringLiteral("English")));
        EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
        EXPECT_FALSE(SettingsStore(file(), bound).contains(QStringLiteral("Langu")));

        // The file is untouched: a link stays a link, the stamp is unchanged and, once mode 0600
        // lets it be read, its bytes are the same.
        EXPECT_EQ(QFileInfo(file()).isSymLink(), link);
        EXPECT_EQ(stamp(), before);
        if (!link) {
            chmod(QFile::encodeName(file()).constData(), 0600);
            EXPECT_EQ(readRaw(), bytes);
        }
    }
}

TEST(RegistryDefaultPath, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/some/where");
    EXPECT_EQ(SettingsStore::defaultFilePath(), QStringLiteral("/some/where/glanzer/registry.ini"));
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    // A relative XDG_CONFIG_HOME is not used, and the path falls back to .config under some home
    // folder.
    EXPECT_TRUE(SettingsStore::defaultFilePath().endsWith(QStringLiteral("/.config/glanzer/registry.ini")));
    // Puts back the variable's earlier value for the tests that follow.
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
