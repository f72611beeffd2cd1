// The saved layouts.
#include "app/LayoutStore.h"

#include "core/Geometry.h"
#include "engine/Display.h"
#include "engine/SharedInstance.h"
#include "engine/Uuid.h"
#include "picker/LaunchPlacer.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <system_error>

namespace halvorin {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFileSize = 16u << 20;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string titleOf(const AXWindow& window) {
    platform::AXValue value;
    if (platform::accessibility().copyAttributeValue(window.element(), platform::ax::kTitle, value) !=
        platform::AXError::success)
        return {};
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// The saved frame, unless it lies on no display any more (the monitors
// changed): then it is fitted into the main display's visible area, so the
// window stays within reach.
Rect reachableFrame(const SavedWindow& saved) {
    const Rect frame{saved.x, saved.y, saved.width, saved.height};
    auto& screens = platform::screens();
    for (const auto& screen : screens.screens()) {
        if (!Display::flip(screen.frame).intersection(frame).isEmpty()) return frame;
    }
    auto main = screens.mainScreen();
    if (!main) return frame;
    const Rect visible = Display::visibleFrameAX(*main);
    const Size size{std::min(frame.width(), visible.width()), std::min(frame.height(), visible.height())};
    return Geometry::fit(size, frame, visible);
}

} // namespace

LayoutStore& LayoutStore::shared() { return SharedInstance<LayoutStore>::get(); }

LayoutStore::LayoutStore() {
    const fs::path folder = platform::current().dataFolder();
    if (folder.empty()) return;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    m_url = folder / "layouts.json";
    if (!fs::exists(fs::symlink_status(m_url, ignored))) return;
    auto file = platform::readRegularFile(m_url, kMaxFileSize);
    auto decoded = file && !file->cut ? LayoutFile::decode(file->text) : std::nullopt;
    if (decoded) {
        m_layouts = std::move(*decoded);
        return;
    }
    m_keepAside = true;
    std::fprintf(stderr, "halvorin: %s cannot be read; it is kept aside before the next save\n",
                 m_url.string().c_str());
}

std::optional<SavedLayout> LayoutStore::layout(std::string_view named) const {
    for (const auto& layout : m_layouts)
        if (sameIgnoringCase(layout.name, named)) return layout;
    return std::nullopt;
}

void LayoutStore::persist() {
    if (m_url.empty()) return;
    if (m_keepAside) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(m_url, ignored))) {
            auto aside = platform::moveAside(m_url);
            // Never overwrite what could not be kept.
            if (!aside) return;
            std::fprintf(stderr, "halvorin: the unreadable layouts were kept in %s\n", aside->string().c_str());
        }
        m_keepAside = false;
    }
    // A write that fails leaves the change in memory for the next one.
    platform::replaceFileAtomically(m_url, LayoutFile::encode(m_layouts));
}

SavedLayout LayoutStore::saveCurrent(std::string_view named) {
    std::map<std::int32_t, platform::RunningApplication> running;
    for (auto& app : platform::workspace().runningApplications()) running.emplace(app.pid, std::move(app));

    SavedLayout saved;
    saved.id = makeUuid();
    saved.name = std::string(named);
    saved.created = platform::mainQueue().wallClock() - LayoutFile::kReferenceDate;
    for (const auto& window : AXWindow::allVisible()) {
        auto app = running.find(window->pid());
        if (app == running.end() || app->second.bundleIdentifier.empty()) continue;
        auto position = window->position();
        auto size = window->size();
        if (!position || !size) continue;
        const auto& info = app->second;
        saved.windows.push_back({info.bundleIdentifier, info.name.empty() ? info.bundleIdentifier : info.name,
                                 titleOf(*window), position->x, position->y, size->width, size->height});
    }

    auto same = std::find_if(m_layouts.begin(), m_layouts.end(), [&](const SavedLayout& l) { return l.name == named; });
    if (same != m_layouts.end()) *same = saved;
    else m_layouts.push_back(saved);
    persist();
    return saved;
}

void LayoutStore::deleteLayout(std::string_view id) {
    std::erase_if(m_layouts, [id](const SavedLayout& l) { return l.id == id; });
    persist();
}

std::vector<LayoutStore::Placed> LayoutStore::place(const std::vector<Numbered>& saved,
                                                    const std::vector<AXWindowRef>& windows) {
    std::vector<AXWindowRef> candidates;
    for (const auto& window : windows)
        if (window->subrole() == platform::ax::kStandardWindow) candidates.push_back(window);
    auto& ax = platform::accessibility();
    std::vector<Placed> placed;
    // Named references rather than structured bindings: clang-tidy's parser
    // (clang 14) refuses to see a binding inside a lambda.
    for (const Numbered& entry : saved) {
        const SavedWindow& window = entry.second;
        if (candidates.empty()) break;
        auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const AXWindowRef& c) { return titleOf(*c) == window.title; });
        if (chosen == candidates.end()) chosen = candidates.begin();
        AXWindowRef live = *chosen;
        candidates.erase(chosen);
        if (live->isMinimized())
            ax.setAttributeValue(live->element(), platform::ax::kMinimized, platform::AXValue(false));
        live->setFrame(reachableFrame(window));
        placed.emplace_back(entry.first, live);
    }
    return placed;
}

void LayoutStore::restore(const SavedLayout& layout) {
    std::map<std::string, std::vector<Numbered>> groups;
    for (std::size_t i = 0; i < layout.windows.size(); ++i)
        groups[layout.windows[i].bundleID].emplace_back(i, layout.windows[i]);

    const auto running = platform::workspace().runningApplications();
    std::vector<Placed> placed;
    for (const auto& group : groups) {
        const std::string& bundleID = group.first;
        const std::vector<Numbered>& saved = group.second;
        auto app = std::find_if(running.begin(), running.end(),
                                [&](const platform::RunningApplication& a) { return a.bundleIdentifier == bundleID; });
        if (app != running.end()) {
            // X11 applications cannot be hidden as a whole; minimised
            // windows come back one by one as they are placed.
            auto pairs = place(saved, AXWindow::windows(*app));
            placed.insert(placed.end(), pairs.begin(), pairs.end());
            continue;
        }
        auto& installed = platform::installedApplications();
        if (!installed.find(bundleID)) continue;
        const platform::LaunchResult launched = installed.launch(bundleID);
        if (!launched.launched) continue;
        platform::mainQueue().post(
            [saved, bundleID, pid = launched.pid] { placeWhenReady(saved, bundleID, pid, kAttempts); });
    }

    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.first > b.first; });
    for (const auto& [number, window] : placed) LaunchPlacer::bringForward(window);
}

void LayoutStore::placeWhenReady(std::vector<Numbered> saved, std::string bundleID, std::optional<std::int32_t> pid,
                                 int attempts) {
    auto windows = LaunchPlacer::windowsOf({bundleID, pid});
    const bool ready = std::any_of(windows.begin(), windows.end(),
                                   [](const AXWindowRef& w) { return w->subrole() == platform::ax::kStandardWindow; });
    if (!ready && attempts > 0) {
        platform::mainQueue().after(
            kRetryDelay, [saved = std::move(saved), bundleID = std::move(bundleID), pid, attempts]() mutable {
                placeWhenReady(std::move(saved), std::move(bundleID), pid, attempts - 1);
            });
        return;
    }
    auto placed = place(saved, windows);
    if (!placed.empty()) LaunchPlacer::bringForward(placed.front().second);
}

} // namespace halvorin
