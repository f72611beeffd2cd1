// The heads-up panel over the spot an application is being launched into:
// "Opening <name>…" with its icon and a spinner, then either closed when
// its window arrives or "Couldn't open a window".
#pragma once

#include "core/Rect.h"
#include "picker/PickerImage.h"
#include "platform/Panel.h"

#include <memory>
#include <string>

namespace halvorin {

// What the placeholder's view draws; it draws again when told to.
struct LaunchPlaceholderLook {
    PickerImageRef icon;
    std::string label;
    bool spinning = true;
};

class LaunchPlaceholder : public std::enable_shared_from_this<LaunchPlaceholder> {
public:
    static constexpr double kInset = 6;
    static constexpr double kFadeDuration = 0.18;
    // How long the failure stays before the panel fades out.
    static constexpr double kFailureHold = 1.5;
    static constexpr std::string_view kFailureText = "Couldn't open a window";

    // Shows the panel at once over `area` (Accessibility coordinates), inset
    // by kInset.
    LaunchPlaceholder(const Rect& area, PickerImageRef icon, const std::string& name);
    LaunchPlaceholder(const LaunchPlaceholder&) = delete;
    LaunchPlaceholder& operator=(const LaunchPlaceholder&) = delete;

    // Shows the failure, then closes kFailureHold later (the wait keeps the
    // placeholder alive).
    void fail();
    // Fades out and orders the panel out.
    void close();

    const LaunchPlaceholderLook& look() const { return *m_look; }
    platform::Panel& panel() { return *m_panel; }

private:
    void changed();

    std::shared_ptr<LaunchPlaceholderLook> m_look;
    // Shared with the fades, so that the panel outlives a fade that ends
    // after its placeholder.
    std::shared_ptr<platform::Panel> m_panel;
    std::shared_ptr<platform::View> m_view;
};

} // namespace halvorin
