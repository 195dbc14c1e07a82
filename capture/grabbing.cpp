#include "capture/grabbing.h"

namespace Module1 {

QImage PictureFromBitmap(ScreenGrab::Bitmap bitmap) {
    if (!bitmap.pixels || bitmap.size.isEmpty())
        return {};
    // The picture frees the pixels with the function that suits their memory.
    auto* owned = new ScreenGrab::PixelBuffer(std::move(bitmap.pixels));
    return QImage(
        owned->get(), bitmap.size.width(), bitmap.size.height(), bitmap.bytesPerLine, bitmap.format,
        [](void* info) { delete static_cast<ScreenGrab::PixelBuffer*>(info); }, owned);
}

QImage GrabWindowArea(WindowId window, int left, int top, int width, int height) {
    const QRect outer = ScreenGrab::windowRect(window);
    if (outer.isNull())
        return {};
    return PictureFromBitmap(
        ScreenGrab::grabRootArea(QRect(outer.x() + left, outer.y() + top, width, height)));
}

QImage GrabScreen() {
    const WindowId root = ScreenGrab::rootWindow();
    const QRect screen = ScreenGrab::windowRect(root);
    return GrabWindowArea(root, 0, 0, screen.width(), screen.height());
}

QImage GrabActiveWindow() {
    const WindowId window = ScreenGrab::activeWindow();
    const QRect outer = ScreenGrab::windowRect(window);
    return GrabWindowArea(window, 0, 0, outer.width(), outer.height());
}

} // namespace Module1
