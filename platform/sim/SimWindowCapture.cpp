// Simulated window pictures.
#include "platform/sim/SimWindowCapture.h"

#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cmath>

namespace halvorin::sim {

// The capture requests are logged and their outcome is settled at once from the staged state and
// the desktop, then answer() hands it over through the virtual queue. A callback therefore does
// not run inside its request, and a window that changes during the delay does not alter the
// picture. Cancellation is looked at only when the answer comes due: the request stays logged, the
// callback is dropped and the drop is counted. The queued block keeps a plain pointer to this
// object, which must still exist when it runs.
void SimWindowCapture::answer(double delay, std::function<void()> block, const platform::CaptureCancelRef& cancel) {
    auto run = [this, block = std::move(block), cancel] {
        if (cancel && cancel->cancelled()) {
            ++m_cancelledAnswers;
            return;
        }
        block();
    };
    if (delay > 0) m_queue->after(delay, std::move(run));
    else m_queue->post(std::move(run));
}

void SimWindowCapture::shareableWindows(WindowsDone done, platform::CaptureCancelRef cancel) {
    ++m_listRequests;
    std::optional<std::vector<platform::ShareableWindow>> list;
    // An empty optional reports failure; an emplaced list without entries means that no window
    // qualified.
    if (m_available && !m_listFails) {
        list.emplace();
        for (const Window* w : m_desktop.stackingOrder())
            if (w->onScreen && !w->minimized && w->type != Window::Type::desktop && w->number != 0)
                list->push_back({w->number, w->pid, w->frame});
    }
    answer(
        m_delay, [done = std::move(done), list = std::move(list)] { done(list); }, cancel);
}

void SimWindowCapture::captureWindow(std::uint32_t number, int maxPixelWidth, ImageDone done,
                                     platform::CaptureCancelRef cancel) {
    m_windowRequests.push_back({number, maxPixelWidth});
    platform::CapturedImageRef picture;
    if (m_available && !m_failing[number]) {
        // A staged picture is given even when its window is hidden, minimised or gone; only the
        // fallback asks the desktop.
        if (auto it = m_pictures.find(number); it != m_pictures.end()) picture = it->second;
        else if (const Window* w = m_desktop.windowByNumber(number); w && w->onScreen && !w->minimized)
            picture = platform::CapturedImage::filled(static_cast<int>(w->frame.width()),
                                                      static_cast<int>(w->frame.height()), colourOf(number));
        // An 800x600 picture limited to 200 becomes 200x150, and a limit of 0 or less keeps the
        // full size. The scaled copy is a flat fill of the first pixel's colour, and the staged
        // picture itself stays untouched.
        if (picture && maxPixelWidth > 0 && picture->width > maxPixelWidth) {
            const int height = std::max(
                1, static_cast<int>(static_cast<double>(picture->height) * maxPixelWidth / picture->width));
            const std::uint32_t colour = picture->pixels.empty() ? 0 : picture->pixels.front();
            picture = platform::CapturedImage::filled(maxPixelWidth, height, colour);
        }
    }
    auto it = m_windowDelays.find(number);
    answer(
        it != m_windowDelays.end() ? it->second : m_delay,
        [done = std::move(done), picture = std::move(picture)] { done(picture); }, cancel);
}

void SimWindowCapture::captureArea(const Rect& area, std::vector<std::uint32_t> excluding, ImageDone done,
                                   platform::CaptureCancelRef cancel) {
    m_areaRequests.push_back({area, excluding});
    platform::CapturedImageRef picture;
    // Fractional sizes round up here, so a width of 100.2 gives 101 pixels, while window pictures
    // truncate. The excluded windows are only logged.
    if (m_available && !m_areaFails)
        picture = platform::CapturedImage::filled(static_cast<int>(std::ceil(area.width())),
                                                  static_cast<int>(std::ceil(area.height())), kBackdropColour);
    answer(
        m_areaDelay.value_or(m_delay), [done = std::move(done), picture = std::move(picture)] { done(picture); },
        cancel);
}

// Uses its own delay, not the general one, and cannot be cancelled.
void SimWindowCapture::prepare(std::function<void()> done) {
    ++m_prepares;
    answer(m_prepareDelay, std::move(done), nullptr);
}

} // namespace halvorin::sim
