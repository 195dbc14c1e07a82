/*
 * Tests RegistryAccess, which keeps registry-style keys and values in an INI file. The fixture
 * opens fresh instances on a file under a temporary folder, each pointed at one key path, and
 * every test writes and reads through them. The tests cover a missing file, sharing between
 * instances on the same file, value names matched without case, round-tripping awkward text,
 * separate keys, corrupt contents, and unwritable or blocked paths. They also check how the
 * default file path follows XDG_CONFIG_HOME.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A registry-style key path whose backslashes are each escaped as "\\" in the source.
const QString settingsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer");

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The file sits in a subfolder that does not exist yet, so the first write has to create the
    // folder as well.
    QString file() const { return dir.path() + QStringLiteral("/glanzer/registry.ini"); }
    // Each call returns a new instance, so two calls model two users of the same file.
    RegistryAccess open() const {
        RegistryAccess reg(file());
        reg.setKeyPath(settingsKey);
        return reg;
    }
    // Creates the subfolder and writes the bytes exactly as given, bypassing RegistryAccess.
    void writeRaw(const QByteArray& bytes) const {
        QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// A file that is not there reads as no value and an empty string rather than as a failure. The
// first write creates both the folder and the file.
TEST_F(RegistryTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    RegistryAccess reg = open();
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("clé1"), 0));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("clé1")), QString());
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("clé1"), QStringLiteral("1")));
    EXPECT_TRUE(QFile::exists(file()));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("clé1"), 0));
}

// The reader sees each write without reopening, so its reads do not come from a copy taken when it
// was opened.
TEST_F(RegistryTest, WritesAreSeenAtOnceByAnotherInstance) {
    RegistryAccess writer = open();
    RegistryAccess reader = open();
    writer.WriteValue(QStringLiteral("Langu"), QStringLiteral("Français"));
    EXPECT_EQ(reader.ReadValue(QStringLiteral("Langu")), QStringLiteral("Français"));
    writer.WriteValue(QStringLiteral("Langu"), QStringLiteral("English"));
    EXPECT_EQ(reader.ReadValue(QStringLiteral("Langu")), QStringLiteral("English"));
}

TEST_F(RegistryTest, ValueNamesKeepTheirSpellingAndMatchWithoutCase) {
    RegistryAccess reg = open();
    reg.WriteValue(QStringLiteral("clé1"), QStringLiteral("1"));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("cle1"), 0)); // the accent is part of the name
    // Case folding also covers accented letters.
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("CLÉ1"), 0));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file stores the name in the spelling first written.
    EXPECT_TRUE(f.readAll().contains("clé1=1"));
}

TEST_F(RegistryTest, ValuesComeBackAsTyped) {
    RegistryAccess reg = open();
    // The values include an empty string, surrounding blanks, equals signs, line breaks, a
    // backslash, a section-like header and non-ASCII text. Each must read back unchanged through a
    // fresh instance.
    const QStringList texts = {QString(),
                               QStringLiteral("  blanks  "),
                               QStringLiteral("a=b=c"),
                               QStringLiteral("line\nbreak\r\nand \\ backslash"),
                               QStringLiteral("[not a key]"),
                               QStringLiteral("ünïcødé ✓")};
    for (int i = 0; i < texts.size(); ++i)
        reg.WriteValue(QStringLiteral("v%1").arg(i), texts[i]);
    RegistryAccess again = open();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(again.ValueExists(QStringLiteral("v%1").arg(i), 0));
        EXPECT_EQ(again.ReadValue(QStringLiteral("v%1").arg(i)), texts[i]);
    }
}

// CreateKey returns true whether or not the child already exists, and it does not disturb values
// in the current key.
TEST_F(RegistryTest, KeysAreSeparateAndCreateKeyIsHarmless) {
    RegistryAccess reg(file());
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software"));
    EXPECT_TRUE(reg.CreateKey(QStringLiteral("Glanzer")));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    reg.WriteValue(QStringLiteral("x"), QStringLiteral("parent"));
    EXPECT_TRUE(reg.CreateKey(QStringLiteral("Glanzer")));
    EXPECT_TRUE(reg.CreateKey(QStringLiteral("Glanzer")));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("x")), QStringLiteral("parent"));
    // The child key is spelled in another case and with a trailing backslash. A value written
    // there leaves the parent's "x" untouched.
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Glanzer\\Glanzer\\"));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("x"), 0));
    reg.WriteValue(QStringLiteral("x"), QStringLiteral("child"));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("x")), QStringLiteral("parent"));
}

TEST_F(RegistryTest, CorruptFileKeepsWhatCanBeRead) {
    // The data starts with a NUL and two high bytes. The explicit length of 13 keeps the NUL from
    // ending the array.
    QByteArray junk("\x00\xff\xfe garbage\n[", 13);
    junk += "HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nLangu=English\n=novalue\nnoequals\n";
    // Since 37 is odd, i*37%256 cycles through all 256 byte values, so control characters and
    // invalid UTF-8 follow the readable section.
    for (int i = 0; i < 2000; ++i)
        junk += char(i * 37 % 256);
    junk += "\nclé3=4\n";
    writeRaw(junk);
    RegistryAccess reg = open();
    EXPECT_EQ(reg.ReadValue(QStringLiteral("Langu")), QStringLiteral("English"));
    // A write into such a file keeps the readable value beside the new one.
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("clé1"), QStringLiteral("0")));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("clé1")), QStringLiteral("0"));
}

TEST_F(RegistryTest, UnwritableFolderIsNoFailure) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through any permission bits";
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    // 0500 leaves the folder readable but not writable, so the file cannot be created. The write
    // reports false and nothing is kept.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0500), 0);
    RegistryAccess reg = open();
    EXPECT_FALSE(reg.WriteValue(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Langu"), 0));
    // Write permission is restored so that QTemporaryDir can remove the folder afterwards.
    chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0700);
}

// A folder at the file's path makes the write fail, and the read gives an empty string.
TEST_F(RegistryTest, FolderInPlaceOfTheFileIsNoFailure) {
    QDir().mkpath(file());
    RegistryAccess reg = open();
    EXPECT_FALSE(reg.WriteValue(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_EQ(reg.ReadValue(QStringLiteral("Langu")), QString());
}

TEST(RegistryDefaultPath, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/some/where");
    EXPECT_EQ(RegistryAccess::defaultFilePath(), QStringLiteral("/some/where/glanzer/registry.ini"));
    // A relative XDG_CONFIG_HOME is not used; the path falls back to a ".config" folder.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_TRUE(RegistryAccess::defaultFilePath().endsWith(QStringLiteral("/.config/glanzer/registry.ini")));
    // Restores the variable so that later tests see the environment they started with.
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
