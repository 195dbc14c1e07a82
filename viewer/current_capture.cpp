/*
 * Holds or drops the capture, emitting changed on each non-null set, but on a clear only when a
 * picture was held.
 */
#include "viewer/current_capture.h"

namespace glanzer {

void CurrentCapture::set(const QImage& picture) {
    if (picture.isNull()) {
        clear();
        return;
    }
    m_picture = picture;
    emit changed();
}

void CurrentCapture::clear() {
    const bool had = m_picture.has_value();
    m_picture.reset();
    if (had)
        emit changed();
}

} // namespace glanzer
