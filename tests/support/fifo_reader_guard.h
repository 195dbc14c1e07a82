#pragma once

#include <QString>

#include <functional>

// Whether `read`, run on a thread of its own while a FIFO with no writer sits at `fifo`,
// returns by itself. When it is still waiting after ten seconds the FIFO is opened for
// writing and closed again, which ends the read, so a test that fails does not hang.
bool readReturnsWithoutWriter(const QString& fifo, const std::function<void()>& read);
