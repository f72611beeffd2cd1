// Pictures of windows and of the desktop behind them: the live previews of
// the picker and the pictures a move snapshot animates. Every capture runs
// away from the main thread; its answer comes back on the main queue.
#pragma once

#include "core/Rect.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin::platform {

// Pixels as 32-bit premultiplied ARGB words (0xAARRGGBB), row by row from
// the top, `width` words a row.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t pixel(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // A picture of one colour, for tests and doubles.
    static std::shared_ptr<const CapturedImage> filled(int width, int height, std::uint32_t argb);
};
using CapturedImageRef = std::shared_ptr<const CapturedImage>;

// A window that can be captured: viewable, a top-level of the current desktop.
struct ShareableWindow {
    std::uint32_t number = 0;
    std::int64_t pid = 0;
    Rect frame; // Accessibility coordinates, as the user sees the window
    bool operator==(const ShareableWindow&) const = default;
};

// Lets the owner of some captures give up on them: captures not yet begun
// are skipped, and the answer of a cancelled capture is never delivered.
// Cancelling is safe from any thread.
class CaptureCancel {
public:
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};
using CaptureCancelRef = std::shared_ptr<CaptureCancel>;

class WindowCapture {
public:
    using WindowsDone = std::function<void(std::optional<std::vector<ShareableWindow>>)>;
    using ImageDone = std::function<void(CapturedImageRef)>;

    virtual ~WindowCapture() = default;

    // Whether this desktop can capture windows at all (asked on the main
    // thread; cheap).
    virtual bool available() = 0;
    // The windows that can be captured now, front to back; nothing when the
    // list cannot be had.
    virtual void shareableWindows(WindowsDone done, CaptureCancelRef cancel = nullptr) = 0;
    // One window as the user sees it (without the invisible shadow margins a
    // client-side-decorated window draws), at its own pixel size, scaled
    // down to `maxPixelWidth` when it is wider (0: no limit; never scaled
    // up). Null when the window cannot be captured.
    virtual void captureWindow(std::uint32_t number, int maxPixelWidth, ImageDone done,
                               CaptureCancelRef cancel = nullptr) = 0;
    // What `area` (Accessibility coordinates) shows without the windows
    // `excluding` and without this program's own windows: the wallpaper,
    // then the other windows bottom to top. At the display's own pixels.
    // Null when it cannot be composed.
    virtual void captureArea(const Rect& area, std::vector<std::uint32_t> excluding, ImageDone done,
                             CaptureCancelRef cancel = nullptr) = 0;
    // Does the slow first set-up now, so that the first real captures are
    // quick; `done` runs when it has ended (whether it worked or not).
    virtual void prepare(std::function<void()> done) = 0;
};

// For desktops that cannot capture: nothing is available, every answer is
// empty.
class NoWindowCapture final : public WindowCapture {
public:
    bool available() override { return false; }
    void shareableWindows(WindowsDone done, CaptureCancelRef) override;
    void captureWindow(std::uint32_t, int, ImageDone done, CaptureCancelRef) override;
    void captureArea(const Rect&, std::vector<std::uint32_t>, ImageDone done, CaptureCancelRef) override;
    void prepare(std::function<void()> done) override;
};

} // namespace halvorin::platform
