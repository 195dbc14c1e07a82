/*
 * Checks how Settings turns stored texts into typed values and back: the registry path, the
 * defaults, the capture kind, the delay and the screen extent. An unknown kind becomes the whole
 * screen, an unknown extent the whole desktop, and an unreadable delay no value. Matching is exact
 * apart from spaces around the text.
 */
#include "app/settings.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// The product name appears twice, after software under HKEY_LOCAL_MACHINE.
TEST(Settings, KeyPathIsBuiltFromTheProductName) {
    EXPECT_EQ(Settings::keyPath(QStringLiteral("Glanzer")),
              QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer"));
}

// Only values the program reads have defaults; the names are those stored files already hold.
TEST(Settings, DefaultsInTheirOrder) {
    const std::vector<Settings::Default> d = Settings::defaults();
    const QStringList names = {"Langu", "clé1", "clé2", "clé3", "MailSMTP", "MailEnvoiDe"};
    // clé1 to clé3 hold list positions; combinationFromStored reads 1, 2 and 17 as Ctrl, Shift and
    // R.
    const QStringList texts = {"Français", "1", "2", "17", "", ""};
    ASSERT_EQ(d.size(), std::size_t(names.size()));
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].name, names[qsizetype(i)]);
        EXPECT_EQ(d[i].text, texts[qsizetype(i)]);
    }
}

} // namespace

namespace {

TEST(Settings, CaptureKindAndDelayAsStored) {
    const struct {
        CaptureKind kind;
        QString stored;
    } kinds[] = {
        {CaptureKind::Screen, "ecran"},
        {CaptureKind::ActiveWindow, "fenetre"},
        {CaptureKind::Region, "region"},
        {CaptureKind::Scanner, "acquisition"},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(Settings::storedKind(k.kind), k.stored);
        // Each kind survives the trip to its stored text and back.
        EXPECT_EQ(Settings::kindFromStored(k.stored), k.kind) << k.stored.toStdString();
    }
    // Anything else is the whole screen.
    for (const char* other : {"", "Region", "écran", "2", "region2"})
        EXPECT_EQ(Settings::kindFromStored(QString::fromUtf8(other)), CaptureKind::Screen) << other;
    // Spaces around a stored kind are dropped, but its letters must match in case and accent:
    // Region and écran fall back to the screen.
    EXPECT_EQ(Settings::kindFromStored(QStringLiteral(" fenetre ")), CaptureKind::ActiveWindow);

    // A delay is a whole number of seconds from 0 to 60, with spaces trimmed. -1, 61, a fraction,
    // letters, an empty text or a number past int's range give no value.
    const struct {
        const char* stored;
        std::optional<int> seconds;
    } delays[] = {
        {"0", 0},
        {"3", 3},
        {"60", 60},
        {" 7 ", 7},
        {"61", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"3.5", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& d : delays)
        EXPECT_EQ(Settings::delayFromStored(QString::fromLatin1(d.stored)), d.seconds) << d.stored;
}

TEST(Settings, ScreenExtentAsStored) {
    EXPECT_EQ(Settings::storedScreenExtent(ScreenExtent::WholeDesktop), QStringLiteral("bureau"));
    EXPECT_EQ(Settings::storedScreenExtent(ScreenExtent::MonitorUnderPointer), QStringLiteral("pointeur"));
    // Only pointeur, spaces trimmed and in lower case, selects the monitor under the pointer;
    // every other text gives the whole desktop.
    const struct {
        const char* stored;
        ScreenExtent extent;
    } cases[] = {
        {"pointeur", ScreenExtent::MonitorUnderPointer}, {" pointeur ", ScreenExtent::MonitorUnderPointer},
        {"bureau", ScreenExtent::WholeDesktop},          {"", ScreenExtent::WholeDesktop},
        {"Pointeur", ScreenExtent::WholeDesktop},        {"1", ScreenExtent::WholeDesktop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Settings::screenExtentFromStored(QString::fromUtf8(c.stored)), c.extent) << c.stored;
}

} // namespace
