// The diagnostics text.
#include "app/Diagnostics.h"

#include "engine/HotKeyCenter.h"
#include "engine/Prefs.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace halvorin {

namespace {

// Builds a plain-text snapshot of the program and its surroundings, one topic per line.
// diagnosticsText queries the platform, the stored settings and the hot key centre at the moment
// of the call and keeps nothing between calls; displays, settings and hotKeys each return a
// finished line, which join strings together. The architecture is chosen at compile time, so it
// tells what the program was built for, not which processor it runs on.
constexpr const char* kArchitecture =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "arm64";
#elif defined(__i386__)
    "i386";
#else
    "unknown architecture";
#endif

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so an empty list gives an empty
        // string and nothing trails the last part.
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string orElse(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// Whole numbers cut toward zero; a value without one (not finite, or too
// large) is written as it stands.
std::string whole(double value) {
    // The bound stays below 2^63, about 9.22e18, because converting a double outside the integer's
    // range is undefined. So 1.5 gives "1", while 1e19 takes the other path and gives "1e+19".
    if (std::isfinite(value) && std::fabs(value) < 9.0e18) return std::to_string(static_cast<std::int64_t>(value));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

std::string displays() {
    std::vector<std::string> entries;
    for (const auto& screen : platform::screens().screens())
        entries.push_back(whole(screen.frame.width()) + "×" + whole(screen.frame.height()) + " @" +
                          whole(screen.scale) + "x");
    return "Displays: " + join(entries, ", ");
}

std::string settings() {
    namespace k = Prefs::key;
    // Fixes both which settings are reported and their order; a new setting shows up only once its
    // key is added here.
    static constexpr std::string_view kKeys[] = {
        k::kDragSnap,     k::kPickerAfterDrag, k::kPickerAfterKeyboard, k::kLayoutBar,
        k::kSnapGroups,   k::kDividerHandle,   k::kLinkedResize,        k::kDoubleTapControl,
        k::kSwitchButton, k::kAnimate,         k::kModifierDrag,        k::kRestoreSizeOnDragOut,
    };
    std::vector<std::string> entries;
    for (auto key : kKeys)
        entries.push_back(std::string(key) + "=" + (platform::defaults().boolForKey(key) ? "on" : "off"));
    return "Settings: " + join(entries, " ");
}

std::string hotKeys() {
    const auto& center = HotKeyCenter::shared();
    const auto& failed = center.failures();
    std::string line = "Hot keys: " + std::to_string(center.registeredCount()) + " registered, " +
                       std::to_string(failed.size()) + " failed";
    // The brackets appear only when something failed: failures A and B end the line with "2 failed
    // (A, B)".
    if (!failed.empty()) line += " (" + join(failed, ", ") + ")";
    return line;
}

} // namespace

std::string diagnosticsText() {
    auto& workspace = platform::workspace();
    std::vector<std::string> lines;
    lines.push_back(std::string(info::kName) + " " + info::kVersion);
    lines.push_back(orElse(workspace.operatingSystem(), "unknown system") + ", " + kArchitecture);
    lines.push_back("Desktop: " + orElse(workspace.desktopName(), "unknown") +
                    ", window manager: " + orElse(workspace.windowManagerName(), "none") +
                    ", display server: " + orElse(workspace.displayServer(), "unknown"));
    lines.push_back(displays());
    // Passes false to read the state only. True is what openAccessibilitySettings passes to bring
    // up the prompt, which copying diagnostics must not do.
    lines.push_back(std::string("Accessibility: ") +
                    (platform::accessibility().isProcessTrusted(false) ? "granted" : "missing"));
    lines.push_back(std::string("Reduce Motion: ") + (workspace.reduceMotion() ? "on" : "off") +
                    ", gap: " + whole(WindowManager::gap()) + " pt");
    lines.push_back(settings());
    lines.push_back(hotKeys());
    return join(lines, "\n");
}

} // namespace halvorin
