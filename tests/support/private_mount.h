#pragma once

#include <QString>

// Small file systems of our own, to make the disk fail on purpose.
namespace PrivateMount {

// A private tmpfs of `kilobytes` mounted at `folder`, in a mount namespace of our own, so
// nothing outside this process sees it and it goes away with us. Empty on success, else why
// it could not be had (the test is then skipped).
QString mountTmpfs(const QString& folder, int kilobytes);
// Remounts the tmpfs read-only. Empty on success, else why not.
QString remountReadOnly(const QString& folder);

} // namespace PrivateMount
