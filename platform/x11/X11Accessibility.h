// Accessibility over EWMH and ICCCM: a window element is a client window
// (its XID), an application element a process with client windows; reads
// come from properties and geometry, writes go to the window manager.
#pragma once

#include "platform/Accessibility.h"
#include "platform/DesktopNotifications.h"
#include "platform/x11/Context.h"
#include "platform/x11/MonitorLayout.h"
#include "platform/x11/X11Observers.h"

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin::x11 {

struct WindowKind;

class X11Accessibility final : public platform::Accessibility {
public:
    explicit X11Accessibility(Context& context);

    // True when an EWMH window manager runs that supports what moving
    // windows needs; with `prompt`, hands onPrompt what is missing.
    bool isProcessTrusted(bool prompt) override;
    std::function<void(const platform::DesktopNotification&)> onPrompt;

    platform::AXElement systemWide() override;
    platform::AXElement application(std::int32_t pid) override;

    platform::AXError copyAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                         platform::AXValue& out) override;
    // Frame writes return once the window manager has applied them (or
    // after FrameWriter::kSettleTimeout), so that a read right after sees
    // the result.
    platform::AXError setAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                        const platform::AXValue& value) override;
    // Sends a frame write and returns without waiting for the window manager.
    platform::AXError postAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                         const platform::AXValue& value) override;
    // Ends the window manager's move, writes the frame, and starts the move
    // again at the pointer: a size written during its move would not stick.
    platform::AXError setFrameDuringDrag(const platform::AXElement& element, const Rect& frame) override;
    platform::AXError beginDesktopDrag(const platform::AXElement& element) override;
    platform::AXError resumeDesktopDrag(const platform::AXElement& element, const Rect& handedOver,
                                        Point grab) override;
    platform::AXError isAttributeSettable(const platform::AXElement& element, std::string_view attribute,
                                          bool& settable) override;
    platform::AXError performAction(const platform::AXElement& element, std::string_view action) override;
    platform::AXError elementAtPosition(const platform::AXElement& root, float x, float y,
                                        platform::AXElement& out) override;
    platform::AXError pid(const platform::AXElement& element, std::int32_t& out) override;
    platform::AXError windowNumber(const platform::AXElement& element, std::uint32_t& out) override;
    std::unique_ptr<platform::AXObserver> createObserver(std::int32_t pid,
                                                         platform::AXObserver::Callback callback) override;
    void holdReads() override;
    void releaseReads() override;

    // From the client tracker, inside the event pump.
    void windowMinimizedChanged(xcb_window_t window, std::int32_t pid, bool minimized);
    void windowDestroyed(xcb_window_t window, std::int32_t pid);

private:
    // Whether another client (the window manager, for its move) holds the pointer.
    bool pointerHeldByOthers();
    platform::AXElement windowElement(xcb_window_t window);
    // The client windows, front to back (_NET_CLIENT_LIST_STACKING reversed).
    std::vector<xcb_window_t> stacking();
    std::vector<xcb_window_t> clientsOf(std::int32_t pid);
    std::optional<xcb_window_t> activeWindow();
    // The window the application would show first: the active window when it
    // is the application's, else its top-most viewable client, else its
    // top-most client.
    std::optional<xcb_window_t> frontWindowOf(std::int32_t pid);
    bool exists(xcb_window_t window);
    bool processRunning(std::int32_t pid);
    RootRect primary();
    // Whether the window manager marks minimised windows _NET_WM_STATE_HIDDEN.
    bool hiddenAnnounced();

    platform::AXError readWindow(xcb_window_t window, std::string_view attribute, platform::AXValue& out);
    platform::AXError readApplication(std::int32_t pid, std::string_view attribute, platform::AXValue& out);
    platform::AXError writeWindow(xcb_window_t window, std::string_view attribute, const platform::AXValue& value,
                                  bool wait);
    // Position, size or frame: one request to the window manager.
    platform::AXError writeGeometry(xcb_window_t window, std::string_view attribute, const platform::AXValue& value,
                                    bool wait);
    platform::AXError writeMinimized(xcb_window_t window, const WindowKind& kind, bool minimized);
    platform::AXError writeFullScreen(xcb_window_t window, const WindowKind& kind, bool fullScreen);
    // EWMH _NET_ACTIVE_WINDOW with source 2 and a real timestamp.
    void activate(xcb_window_t window);

    Context& m_ctx;
    std::shared_ptr<ObserverHub> m_hub = std::make_shared<ObserverHub>();
};

} // namespace halvorin::x11
