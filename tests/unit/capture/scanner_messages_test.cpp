/*
 * Pins the message key and French text shown for each scanner selection result and each
 * acquisition failure.
 */
#include "capture/scanner_messages.h"
#include "platform/scanner.h"

#include <gtest/gtest.h>

// A successful selection gives no message, and two codes have keys of their own. Every other code
// tried, whether positive, negative or the one right after those two, falls back to F128.
TEST(ScannerMessages, EachSelectionResultHasItsMessage) {
    struct Case {
        long code;
        const char* key;
        const char* french;
    };
    const Case cases[] = {
        {0x1000000C, "F126", "L'utilisateur a annulé !"},
        {0x1000000D, "F127", "Une erreur twain est survenue !"},
        {1, "F128", "Erreur inatendue !"},
        {-1, "F128", "Erreur inatendue !"},
        {0x1000000E, "F128", "Erreur inatendue !"},
    };
    EXPECT_FALSE(ScannerMessages::forSelection(Scanner::selectOk).has_value());
    for (const Case& c : cases) {
        const auto m = ScannerMessages::forSelection(c.code);
        ASSERT_TRUE(m.has_value()) << c.code;
        EXPECT_EQ(m->key, QLatin1String(c.key)) << c.code;
        EXPECT_EQ(m->french, QString::fromUtf8(c.french)) << c.code;
    }
}

// diskFull is compared as a plain string, while the other three carry a key beside their French
// text.
TEST(ScannerMessages, AcquisitionTextsAreTheProgramsOwn) {
    EXPECT_EQ(ScannerMessages::openFailed().key, QStringLiteral("F123"));
    EXPECT_EQ(ScannerMessages::openFailed().french,
              QStringLiteral("Impossible d'ouvrir la source de donnée"));
    EXPECT_EQ(ScannerMessages::transferFailed().key, QStringLiteral("F124"));
    EXPECT_EQ(ScannerMessages::transferFailed().french, QStringLiteral("Impossible d'initier le transfert"));
    EXPECT_EQ(ScannerMessages::cancelled().key, QStringLiteral("F125"));
    EXPECT_EQ(ScannerMessages::cancelled().french, QStringLiteral("Acquisition annulée"));
    EXPECT_EQ(ScannerMessages::diskFull(), QStringLiteral("Impossible d'enregistrer. disque plein ?"));
}
