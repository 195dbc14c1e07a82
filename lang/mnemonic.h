#pragma once

#include <QString>

namespace glanzer {

namespace Lang {

// A caption as text without its keyboard mnemonic: a lone '&' goes, "&&" becomes '&'. For the
// places that show a menu's caption where no key can reach it, such as a tooltip.
QString withoutMnemonic(const QString& caption);

} // namespace Lang

} // namespace glanzer
