#pragma once

#include <QFile>

namespace glanzer {

// Opens `file` (its name set) for reading when the name leads, through any links, to a
// regular file. Anything else is taken as missing and false returned: a FIFO, whose open
// would wait for a writer that never comes, a device, a folder.
bool openRegularFile(QFile& file);

} // namespace glanzer
