#pragma once

#include <QString>

// Where the tests find the shared X server and the built program.
namespace TestEnv {

// The kind this test runs as: "unit", "widgets" or "system" (set by ctest).
QString kind();

// The X display started by the test fixture (":99"), empty when there is none.
QString xDisplay();

// A folder in the build tree, from the ctest environment.
QString binDir();
QString sourceDir();
QString fixturesDir();

// The private settings folder of this test run (XDG_CONFIG_HOME).
QString configHome();

} // namespace TestEnv
