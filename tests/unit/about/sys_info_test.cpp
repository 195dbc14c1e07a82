/*
 * Checks three helpers behind the about dialog against tables of cases: versionLine, which builds
 * the version text from three integers, SysInfo::valueText, which turns a stored value into text
 * or refuses it, and SysInfo::chooseProgram, which picks a program from a named one, a folder and
 * two lookups passed in as functions. Each row is run through the helper, and a failing row is
 * reported with its expected text, length or description.
 */
#include "about/sys_info.h"
#include "about/version_line.h"

#include <gtest/gtest.h>

#include <map>

using namespace glanzer;

namespace {

TEST(VersionLine, EachNumberInDecimal) {
    struct Case {
        int major, minor, revision;
        const char* expected;
    };
    const Case cases[] = {
        {1, 3, 0, "Version 1.3.0"},
        {1, 0, 0, "Version 1.0.0"},
        {0, 0, 7, "Version 0.0.7"},
        {10, 20, 300, "Version 10.20.300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionLine(c.major, c.minor, c.revision), QLatin1String(c.expected)) << c.expected;
}

// The rows pin the limit at 1024 bytes with the terminating NUL counted: 1024 'x' or 1023 'x' plus
// a NUL pass, while 1025 'x' or 1024 'x' plus a NUL are refused. Only one trailing NUL is dropped,
// so "a" followed by two NULs keeps one. A lone NUL and an empty value both give an empty string.
TEST(ValueText, DropsOneTrailingNulAndRefusesWhatDoesNotFitTheBuffer) {
    const QString nul(QChar(u'\0'));
    struct Case {
        QString stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/hardinfo"), QStringLiteral("/usr/bin/hardinfo")},
        {QStringLiteral("/usr/bin/hardinfo") + nul, QStringLiteral("/usr/bin/hardinfo")},
        {QStringLiteral("a") + nul + nul, QStringLiteral("a") + nul},
        {nul, QString()},
        {QString(), QString()},
        {QString(1024, u'x'), QString(1024, u'x')},
        {QString(1023, u'x') + nul, QString(1023, u'x')},
        {QString(1025, u'x'), std::nullopt},
        {QString(1024, u'x') + nul, std::nullopt},
        // The buffer holds bytes: 512 two-byte characters fill it exactly.
        {QString(512, u'é'), QString(512, u'é')},
        {QString(513, u'é'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysInfo::valueText(c.stored), c.expected) << c.stored.size();
}

TEST(ChooseProgram, NamedProgramThenFolderThenDesktopPrograms) {
    const std::map<QString, QString> onPath = {
        {QStringLiteral("kinfocenter"), QStringLiteral("/usr/bin/kinfocenter")},
        {QStringLiteral("mate-system-monitor"), QStringLiteral("/usr/bin/mate-system-monitor")}};
    const auto findNone = [](const QString&) { return QString(); };
    // Stands in for a search of the path: only the two names in onPath are found, and any other
    // name gives an empty string.
    const auto findSome = [&onPath](const QString& name) {
        const auto it = onPath.find(name);
        return it == onPath.end() ? QString() : it->second;
    };
    // Builds an exists check that is true for the one path given; with {} it matches none of the
    // program paths used here.
    const auto existsIn = [](QString present) {
        return [present](const QString& path) { return path == present; };
    };
    const std::optional<QString> none;
    const QString tools = QStringLiteral("/opt/tools");
    const QString toolsProgram = QStringLiteral("/opt/tools/MSINFO32.EXE");

    struct Case {
        const char* what;
        std::optional<QString> named;
        std::optional<QString> folder;
        std::function<bool(const QString&)> exists;
        std::function<QString(const QString&)> find;
        std::optional<QString> expected;
    };
    // Read in order, the rows show the priority: a named program is returned as given, even when
    // empty; otherwise the folder's program if it exists; otherwise the first desktop program
    // found, where kinfocenter is preferred over mate-system-monitor.
    const Case cases[] = {
        {"nothing anywhere", none, none, existsIn({}), findNone, none},
        {"named program wins", QStringLiteral("/bin/info"), tools, existsIn(toolsProgram), findSome,
         QStringLiteral("/bin/info")},
        // Whatever it names: a program that cannot start is not replaced by another.
        {"empty named program", QString(), tools, existsIn(toolsProgram), findSome, QString()},
        {"folder with its program", none, tools, existsIn(toolsProgram), findSome, toolsProgram},
        {"folder without its program", none, tools, existsIn({}), findNone, none},
        {"folder without its program, desktop one found", none, tools, existsIn({}), findSome,
         QStringLiteral("/usr/bin/kinfocenter")},
        {"desktop programs in order", none, none, existsIn({}), findSome,
         QStringLiteral("/usr/bin/kinfocenter")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysInfo::chooseProgram(c.named, c.folder, c.exists, c.find), c.expected) << c.what;
}

} // namespace
