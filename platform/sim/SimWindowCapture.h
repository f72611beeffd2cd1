// Simulated window pictures: staged per window, with delays and failures, on
// the virtual clock.
#pragma once

#include "platform/WindowCapture.h"
#include "platform/sim/VirtualMainQueue.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin::sim {

class Desktop;

class SimWindowCapture final : public platform::WindowCapture {
public:
    SimWindowCapture(Desktop& desktop, std::shared_ptr<VirtualMainQueue> queue)
        : m_desktop(desktop), m_queue(std::move(queue)) {}

    // Unavailable until a test says otherwise, so that moves step their
    // frames unless a test asks for pictures.
    bool available() override {
        ++m_availabilityChecks;
        return m_available;
    }
    void setAvailable(bool available) { m_available = available; }

    // The desktop's shown, unminimised windows front to back (not the
    // desktop window), with their frames.
    void shareableWindows(WindowsDone done, platform::CaptureCancelRef cancel = nullptr) override;
    // The staged picture, else one of the window's colour (see colourOf) at
    // its frame's size; scaled down to `maxPixelWidth` as a real capture is.
    void captureWindow(std::uint32_t number, int maxPixelWidth, ImageDone done,
                       platform::CaptureCancelRef cancel = nullptr) override;
    // The staged backdrop, else one of kBackdropColour at the area's size.
    void captureArea(const Rect& area, std::vector<std::uint32_t> excluding, ImageDone done,
                     platform::CaptureCancelRef cancel = nullptr) override;
    void prepare(std::function<void()> done) override;

    static constexpr std::uint32_t kBackdropColour = 0xFF202020;
    // The colour of a window's picture when none was staged.
    static std::uint32_t colourOf(std::uint32_t number) { return 0xFF000000u | (number * 2654435761u >> 8); }

    // --- Staging. Answers come `delay` seconds after the request (0: at the
    // queue's next turn).
    void setDelay(double seconds) { m_delay = seconds; }
    void setWindowDelay(std::uint32_t number, double seconds) { m_windowDelays[number] = seconds; }
    void setAreaDelay(double seconds) { m_areaDelay = seconds; }
    void setPrepareDelay(double seconds) { m_prepareDelay = seconds; }
    void stagePicture(std::uint32_t number, platform::CapturedImageRef picture) {
        m_pictures[number] = std::move(picture);
    }
    void failWindow(std::uint32_t number) { m_failing[number] = true; }
    void setAreaFails(bool fails) { m_areaFails = fails; }
    void setListFails(bool fails) { m_listFails = fails; }

    // --- What was asked.
    struct WindowRequest {
        std::uint32_t number;
        int maxPixelWidth;
    };
    struct AreaRequest {
        Rect area;
        std::vector<std::uint32_t> excluding;
    };
    const std::vector<WindowRequest>& windowRequests() const { return m_windowRequests; }
    const std::vector<AreaRequest>& areaRequests() const { return m_areaRequests; }
    int listRequests() const { return m_listRequests; }
    int availabilityChecks() const { return m_availabilityChecks; }
    int prepareCount() const { return m_prepares; }
    // Answers not delivered because their captures were cancelled.
    int cancelledAnswers() const { return m_cancelledAnswers; }

private:
    void answer(double delay, std::function<void()> block, const platform::CaptureCancelRef& cancel);

    Desktop& m_desktop;
    std::shared_ptr<VirtualMainQueue> m_queue;
    bool m_available = false;
    double m_delay = 0;
    std::optional<double> m_areaDelay;
    double m_prepareDelay = 0;
    std::map<std::uint32_t, double> m_windowDelays;
    std::map<std::uint32_t, platform::CapturedImageRef> m_pictures;
    std::map<std::uint32_t, bool> m_failing;
    bool m_areaFails = false;
    bool m_listFails = false;
    std::vector<WindowRequest> m_windowRequests;
    std::vector<AreaRequest> m_areaRequests;
    int m_listRequests = 0;
    int m_availabilityChecks = 0;
    int m_prepares = 0;
    int m_cancelledAnswers = 0;
};

} // namespace halvorin::sim
