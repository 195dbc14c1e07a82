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
    // The root window from its corner at its full size, read in one go with the size itself.
    return PictureFromBitmap(ScreenGrab::grabRoot());
}

FrozenScreen FreezeScreen() {
    ScreenGrab::Bitmap pixels;
    ScreenGrab::ServerPicture shown = ScreenGrab::ServerPicture::copyOfRoot(pixels);
    if (shown.isNull())
        return {GrabScreen(), {}};
    return {PictureFromBitmap(std::move(pixels)), std::move(shown)};
}

void PrepareFreeze() {
    ScreenGrab::ServerPicture::prepareCopyOfRoot();
}

QImage GrabActiveWindow() {
    const WindowId window = ScreenGrab::activeWindow();
    const QRect outer = ScreenGrab::windowRect(window);
    return GrabWindowArea(window, 0, 0, outer.width(), outer.height());
}

} // namespace Module1
