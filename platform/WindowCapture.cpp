// The capture service's shared pieces and the desktop without captures.
#include "platform/WindowCapture.h"

#include "platform/Platform.h"

namespace halvorin::platform {

std::shared_ptr<const CapturedImage> CapturedImage::filled(int width, int height, std::uint32_t argb) {
    auto image = std::make_shared<CapturedImage>();
    image->width = width > 0 ? width : 0;
    image->height = height > 0 ? height : 0;
    image->pixels.assign(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height), argb);
    return image;
}

// Answers still come later, on the main queue, as a real capture's would.
void NoWindowCapture::shareableWindows(WindowsDone done, CaptureCancelRef) {
    mainQueue().post([done = std::move(done)] { done(std::nullopt); });
}

void NoWindowCapture::captureWindow(std::uint32_t, int, ImageDone done, CaptureCancelRef) {
    mainQueue().post([done = std::move(done)] { done(nullptr); });
}

void NoWindowCapture::captureArea(const Rect&, std::vector<std::uint32_t>, ImageDone done, CaptureCancelRef) {
    mainQueue().post([done = std::move(done)] { done(nullptr); });
}

void NoWindowCapture::prepare(std::function<void()> done) { mainQueue().post(std::move(done)); }

} // namespace halvorin::platform
