/*
 * Checks withoutMnemonic, which turns a menu caption into plain text. Each single ampersand
 * marking a shortcut letter is dropped. A doubled one becomes one literal ampersand, and a lone
 * one at the end vanishes.
 */
#include "lang/mnemonic.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// "&&&x" is read left to right: the first pair gives "&" and the third ampersand marks x, so the
// result is "&x".
TEST(Mnemonic, TheCaptionLosesItsMarkAndKeepsADoubledAmpersand) {
    const struct {
        QString caption;
        QString text;
    } cases[] = {
        {QStringLiteral("&Fichier"), QStringLiteral("Fichier")},
        {QStringLiteral("C&opier"), QStringLiteral("Copier")},
        {QStringLiteral("Noir && blanc"), QStringLiteral("Noir & blanc")},
        {QStringLiteral("&Noir && &blanc"), QStringLiteral("Noir & blanc")},
        {QStringLiteral("fin&"), QStringLiteral("fin")},
        {QStringLiteral("&&&x"), QStringLiteral("&x")},
        {QStringLiteral("100 %"), QStringLiteral("100 %")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lang::withoutMnemonic(c.caption), c.text) << c.caption.toStdString();
}

} // namespace
