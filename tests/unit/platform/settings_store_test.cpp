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
#include <fcntl.h>
#include <sys/mount.h>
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
    QByteArray readRaw() const {
        QFile f(file());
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

TEST_F(RegistryTest, FullDiskKeepsTheOldFileWhole) {
    const QString folder = dir.path() + QStringLiteral("/glanzer");
    ASSERT_TRUE(QDir().mkpath(folder));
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
    while (::write(filler, block.constData(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(filler);

    // A missing default written at start-up, a changed value, a new key: all refused.
    EXPECT_FALSE(reg.write(QStringLiteral("clé1"), QStringLiteral("1")));
    EXPECT_FALSE(reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.other.org")));
    EXPECT_FALSE(reg.createKey(QStringLiteral("New")));
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"filler", "registry.ini"}));
    EXPECT_EQ(reg.read(QStringLiteral("MailEnvoiDe")), QStringLiteral("moi@example.org"));
    ::umount(QFile::encodeName(folder).constData());
}

TEST_F(RegistryTest, ManyValuesAllComeBack) {
    const int count = 100000;
    const QByteArray header = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\n";
    QByteArray stored;
    QByteArray kept;
    // Built without a temporary per value: the sanitizer build records a stack for each.
    for (int i = 0; i < count; ++i) {
        char number[16];
        const QByteArrayView digits(number, std::to_chars(number, number + sizeof number, i).ptr - number);
        for (QByteArray* out : {&stored, &kept}) {
            out->append('v').append(digits).append('=');
            if (i == 7)
                out->append(out == &stored ? "first\n" : "later\n");
            else
                out->append("texte ").append(digits).append('\n');
        }
    }
    // A name given again, in any case, keeps its first place and takes the last text.
    writeRaw(header + "clé1=un\n" + stored + "V7=later\nCLÉ1=deux\n");

    SettingsStore reg = open();
    for (int i : {0, 1, 4242, 65536, count - 1})
        EXPECT_EQ(reg.read(QStringLiteral("v%1").arg(i)), QStringLiteral("texte %1").arg(i));
    EXPECT_EQ(reg.read(QStringLiteral("v7")), QStringLiteral("later"));
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("deux"));
    EXPECT_FALSE(reg.contains(QStringLiteral("v%1").arg(count)));

    // Written back whole: every value in its place, the repeated name once.
    ASSERT_TRUE(reg.write(QStringLiteral("v%1").arg(count), QStringLiteral("new")));
    EXPECT_EQ(readRaw(), header + "clé1=deux\n" + kept + "v" + QByteArray::number(count) + "=new\n\n");
}

TEST_F(RegistryTest, FifoInPlaceOfTheFileReadsAsMissing) {
    QDir().mkpath(dir.path() + QStringLiteral("/glanzer"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    SettingsStore reg = open();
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
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/registry.ini"), file()));
    SettingsStore reg = open();
    ASSERT_TRUE(reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org")));
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    SettingsStore direct(kept);
    direct.setKeyPath(settingsKey);
    EXPECT_EQ(direct.read(QStringLiteral("Langu")), QStringLiteral("English"));
    EXPECT_EQ(direct.read(QStringLiteral("MailSMTP")), QStringLiteral("smtp.example.org"));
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
