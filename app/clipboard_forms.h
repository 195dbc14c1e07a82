#pragma once

#include <QImage>
#include <QMimeData>

#include <memory>

namespace glanzer {

// The picture in the forms the clipboard offers: PNG, and a Windows bitmap for the programs
// that read no PNG. Only these two: a clipboard manager copies every form on offer, and a
// dozen forms of a whole screen would outlast its patience. Null when memory runs out.
std::unique_ptr<QMimeData> clipboardForms(const QImage& picture);

} // namespace glanzer
