/*
 * Reads where the test run's parts are from environment variables; each gives an empty string when
 * its variable is unset, except kind, which falls back to "unit".
 */
#include "tests/support/test_env.h"

#include <QFile>

namespace TestEnv {

QString kind() {
    return qEnvironmentVariable("GLANZER_TEST_KIND", QStringLiteral("unit"));
}

QString xDisplay() {
    QFile file(qEnvironmentVariable("GLANZER_X_DIR") + QStringLiteral("/display"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString number = QString::fromLatin1(file.readAll()).trimmed();
    // For example, a file holding "99\n" gives ":99", and an empty file gives no display.
    return number.isEmpty() ? QString() : u':' + number;
}

QString binDir() {
    return qEnvironmentVariable("GLANZER_BIN_DIR");
}

QString sourceDir() {
    return qEnvironmentVariable("GLANZER_SOURCE_DIR");
}

QString fixturesDir() {
    return sourceDir() + QStringLiteral("/tests/fixtures");
}

QString configHome() {
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

} // namespace TestEnv
