// Accessibility on the simulated desktop: reads, writes, hit tests, observers, trust and a write log.
#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvorin::sim {

class Desktop;
class SimObserver;

// One setAttributeValue or performAction call, whatever its outcome.
struct WriteRecord {
    platform::AXElement element;
    std::string name;                       // the attribute or the action
    std::optional<platform::AXValue> value; // none for an action
    double time = 0;                        // the virtual clock when the call began
    platform::AXError result = platform::AXError::success;
    bool waited = true; // false for postAttributeValue
    bool isAction() const { return !value.has_value(); }
};

class SimAccessibility final : public platform::Accessibility {
public:
    explicit SimAccessibility(Desktop& desktop);
    ~SimAccessibility() override;
    SimAccessibility(const SimAccessibility&) = delete;
    SimAccessibility& operator=(const SimAccessibility&) = delete;

    // Untrusted, every message fails with apiDisabled.
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // How often the user was to be told that trust is missing (each prompt
    // asked for; the desktop's notifications show at most one per burst).
    int promptCount() const { return m_prompts; }

    // Scripts elementAtPosition: every call gives this element, or fails
    // with this error, until the script is cleared.
    void scriptElementAtPosition(platform::AXElement element) { m_hitScript = element; }
    void scriptElementAtPosition(platform::AXError error) { m_hitScript = error; }
    void clearElementAtPositionScript() { m_hitScript.reset(); }

    // Virtual seconds the window manager takes to answer a frame write
    // (position, size, frame) that the caller waits for; posted writes do
    // not wait. 0 at first.
    void setWindowManagerLatency(double seconds) { m_windowManagerLatency = seconds; }

    const std::vector<WriteRecord>& writeLog() const { return m_log; }
    // The attributes and actions written to one element, in order.
    std::vector<std::string> writeNames(const platform::AXElement& element) const;
    void clearWriteLog() { m_log.clear(); }

    // Tells the observers registered for `notification` on `window`, or on
    // its application, on the main queue.
    void notify(const platform::AXElement& window, std::string_view notification);

    bool isProcessTrusted(bool prompt) override;
    platform::AXElement systemWide() override { return {platform::AXElement::Kind::systemWide, 0, 0, 0}; }
    platform::AXElement application(std::int32_t pid) override {
        return {platform::AXElement::Kind::application, pid, 0, 0};
    }
    platform::AXError copyAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                         platform::AXValue& out) override;
    platform::AXError setAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                        const platform::AXValue& value) override;
    platform::AXError postAttributeValue(const platform::AXElement& element, std::string_view attribute,
                                         const platform::AXValue& value) override;
    // Logged as one write named "frameDuringDrag"; a window the desktop is
    // dragging keeps the frame and follows the pointer from there.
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

    struct ObserverHub;

private:
    // What a handle denotes on the desktop now.
    struct Target {
        Application* app = nullptr; // the owner; null for the system-wide element
        Window* window = nullptr;
        UIElement* ui = nullptr;
        AttributeOverrides* overrides = nullptr;
    };
    friend class SimObserver;

    platform::AXError resolve(const platform::AXElement& element, Target& target);
    // Trust, a live element and an application that answers: what every
    // message needs before the element itself answers.
    platform::AXError begin(const platform::AXElement& element, Target& target);
    platform::AXError read(const platform::AXElement& element, const Target& target, std::string_view attribute,
                           platform::AXValue& out);
    platform::AXError readSystemWide(std::string_view attribute, platform::AXValue& out);
    platform::AXError readApplication(const Application& app, std::string_view attribute, platform::AXValue& out);
    platform::AXError readElement(const platform::AXElement& element, const Target& target, std::string_view attribute,
                                  platform::AXValue& out);
    platform::AXError setOrPost(const platform::AXElement& element, std::string_view attribute,
                                const platform::AXValue& value, bool wait);
    platform::AXError write(const platform::AXElement& element, const Target& target, std::string_view attribute,
                            const platform::AXValue& value, bool wait);
    platform::AXError writeWindow(Window& window, std::string_view attribute, const platform::AXValue& value);
    platform::AXError writeFrame(Window& window, const platform::AXValue& value);
    platform::AXError writePosition(Window& window, const platform::AXValue& value);
    platform::AXError writeSize(Window& window, const platform::AXValue& value);
    void setFullScreen(Window& window, bool on);
    std::vector<platform::AXElement> childrenOf(const platform::AXElement& parent) const;

    Desktop& m_desktop;
    bool m_trusted = true;
    double m_windowManagerLatency = 0;
    int m_prompts = 0;
    std::optional<std::variant<platform::AXElement, platform::AXError>> m_hitScript;
    std::vector<WriteRecord> m_log;
    std::shared_ptr<ObserverHub> m_hub;
};

} // namespace halvorin::sim
