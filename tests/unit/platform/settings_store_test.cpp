#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString settingsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer");

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + QStringLiteral("/glanzer/registry.ini"); }
    SettingsStore open() const {
        SettingsStore reg(file());
        reg.setKeyPath(settingsKey);
        return reg;
    }
    void writeRaw(const QByteArray& bytes) const {
        QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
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

TEST_F(RegistryTest, WritesAreSeenAtOnceByAnotherInstance) {
    SettingsStore writer = open();
    SettingsStore reader = open();
    writer.write(QStringLiteral("Langu"), QStringLiteral("Français"));
    EXPECT_EQ(reader.read(QStringLiteral("Langu")), QStringLiteral("Français"));
    writer.write(QStringLiteral("Langu"), QStringLiteral("English"));
    EXPECT_EQ(reader.read(QStringLiteral("Langu")), QStringLiteral("English"));
}

TEST_F(RegistryTest, ValueNamesKeepTheirSpellingAndMatchWithoutCase) {
    SettingsStore reg = open();
    reg.write(QStringLiteral("clé1"), QStringLiteral("1"));
    EXPECT_FALSE(reg.contains(QStringLiteral("cle1"))); // the accent is part of the name
    EXPECT_TRUE(reg.contains(QStringLiteral("CLÉ1")));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("clé1=1"));
}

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

TEST_F(RegistryTest, KeysAreSeparateAndCreateKeyIsHarmless) {
    SettingsStore reg(file());
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software"));
    EXPECT_TRUE(reg.createKey(QStringLiteral("Glanzer")));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    reg.write(QStringLiteral("x"), QStringLiteral("parent"));
    EXPECT_TRUE(reg.createKey(QStringLiteral("Glanzer")));
    EXPECT_TRUE(reg.createKey(QStringLiteral("Glanzer")));
    EXPECT_EQ(reg.read(QStringLiteral("x")), QStringLiteral("parent"));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Glanzer\\Glanzer\\"));
    EXPECT_FALSE(reg.contains(QStringLiteral("x")));
    reg.write(QStringLiteral("x"), QStringLiteral("child"));
    reg.setKeyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer"));
    EXPECT_EQ(reg.read(QStringLiteral("x")), QStringLiteral("parent"));
}

TEST_F(RegistryTest, CorruptFileKeepsWhatCanBeRead) {
    QByteArray junk("\x00\xff\xfe garbage\n[", 13);
    junk += "HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nLangu=English\n=novalue\nnoequals\n";
    for (int i = 0; i < 2000; ++i)
        junk += char(i * 37 % 256);
    junk += "\nclé3=4\n";
    writeRaw(junk);
    SettingsStore reg = open();
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_TRUE(reg.write(QStringLiteral("clé1"), QStringLiteral("0")));
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("0"));
}

TEST_F(RegistryTest, UnwritableFolderIsNoFailure) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through any permission bits";
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    ASSERT_EQ(chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0500), 0);
    SettingsStore reg = open();
    EXPECT_FALSE(reg.write(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_FALSE(reg.contains(QStringLiteral("Langu")));
    chmod(QFile::encodeName(dir.path() + QStringLiteral("/glanzer")).constData(), 0700);
}

TEST_F(RegistryTest, FolderInPlaceOfTheFileIsNoFailure) {
    QDir().mkpath(file());
    SettingsStore reg = open();
    EXPECT_FALSE(reg.write(QStringLiteral("Langu"), QStringLiteral("English")));
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QString());
}

TEST(RegistryDefaultPath, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/some/where");
    EXPECT_EQ(SettingsStore::defaultFilePath(), QStringLiteral("/some/where/glanzer/registry.ini"));
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_TRUE(SettingsStore::defaultFilePath().endsWith(QStringLiteral("/.config/glanzer/registry.ini")));
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
