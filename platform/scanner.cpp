/*
 * FTW_Init ignores its widget and number and always returns -1.
 */
#include "platform/scanner.h"

namespace Scanner {

long FTW_Init(QWidget*, int) {
    return -1;
}

} // namespace Scanner
