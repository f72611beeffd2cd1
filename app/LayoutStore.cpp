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
#include "platform/PrivateFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    m_url = folder / "layouts.json";
    // A folder that is not ours is neither read nor written; saves then
    // say so.
    if (auto problem = platform::makePrivateFolder({folder, 1, false, "the layouts folder"})) {
        std::fprintf(stderr, "halvorin: %s\n", problem->c_str());
        return;
    }
    std::error_code ignored;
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
    m_saveProblem.reset();
    if (m_url.empty()) return;
    if (auto problem = platform::makePrivateFolder({m_url.parent_path(), 1, false, "the layouts folder"}))
        return failedToSave(*problem);
    if (m_keepAside) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(m_url, ignored))) {
            auto aside = platform::moveAside(m_url);
            // Never overwrite what could not be kept.
            if (!aside)
                return failedToSave("cannot keep the unreadable " + m_url.string() + " aside: " + std::strerror(errno));
            std::fprintf(stderr, "halvorin: the unreadable layouts were kept in %s\n", aside->string().c_str());
        }
        m_keepAside = false;
    }
    // A write that fails leaves the change in memory for the next one.
    if (!platform::replaceFileAtomically(m_url, LayoutFile::encode(m_layouts)))
        failedToSave("cannot write " + m_url.string() + ": " + std::strerror(errno));
}

void LayoutStore::failedToSave(const std::string& why) {
    m_saveProblem = why;
    std::fprintf(stderr, "halvorin: the layouts were not saved: %s\n", why.c_str());
    platform::desktopNotifications().show(
        {"The layouts could not be saved", why + ". They are kept only until Halvorin quits.", true});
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

// One restore's windows placed so far, and the windows its launches have
// taken, so that two launches of one application never take the same one.
struct LayoutStore::Restoring {
    std::vector<Placed> placed;
    std::set<std::uint32_t> taken;

    void add(const std::vector<Placed>& pairs) {
        for (const auto& pair : pairs) {
            placed.push_back(pair);
            if (auto number = pair.second->windowNumber()) taken.insert(*number);
        }
    }
    // Highest saved number first: the window that was frontmost when saved
    // is raised last, so it ends in front and its application active. A
    // window placed late raises them all again, as it opened above them.
    void raise() const {
        auto order = placed;
        std::stable_sort(order.begin(), order.end(),
                         [](const Placed& a, const Placed& b) { return a.first > b.first; });
        for (const auto& pair : order) LaunchPlacer::bringForward(pair.second);
    }
};

LayoutStore::Placing LayoutStore::place(const std::vector<Numbered>& saved, const std::vector<AXWindowRef>& windows) {
    std::vector<AXWindowRef> candidates;
    for (const auto& window : windows)
        if (window->subrole() == platform::ax::kStandardWindow) candidates.push_back(window);
    std::vector<std::string> titles;
    titles.reserve(candidates.size());
    for (const auto& window : candidates) titles.push_back(titleOf(*window));

    // A window whose title was saved goes where that title was, whatever
    // order the processes list their windows in; the rest in order.
    std::vector<std::optional<std::size_t>> chosen(saved.size());
    std::vector<bool> used(candidates.size(), false);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (used[c] || titles[c] != saved[i].second.title) continue;
            chosen[i] = c;
            used[c] = true;
            break;
        }
    }
    std::size_t next = 0;
    for (auto& choice : chosen) {
        if (choice) continue;
        while (next < candidates.size() && used[next]) ++next;
        if (next == candidates.size()) break;
        choice = next;
        used[next] = true;
    }

    auto& ax = platform::accessibility();
    Placing out;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (!chosen[i]) {
            out.left.push_back(saved[i]);
            continue;
        }
        const AXWindowRef& live = candidates[*chosen[i]];
        if (live->isMinimized())
            ax.setAttributeValue(live->element(), platform::ax::kMinimized, platform::AXValue(false));
        live->setFrame(reachableFrame(saved[i].second));
        out.placed.emplace_back(saved[i].first, live);
    }
    return out;
}

void LayoutStore::restore(const SavedLayout& layout) {
    std::map<std::string, std::vector<Numbered>> groups;
    for (std::size_t i = 0; i < layout.windows.size(); ++i)
        groups[layout.windows[i].bundleID].emplace_back(i, layout.windows[i]);

    auto restoring = std::make_shared<Restoring>();
    for (const auto& group : groups) {
        const std::string& bundleID = group.first;
        const std::vector<Numbered>& saved = group.second;
        // X11 applications cannot be hidden as a whole; minimised windows
        // come back one by one as they are placed.
        Placing placing = place(saved, LaunchPlacer::windowsOf({bundleID, std::nullopt}));
        restoring->add(placing.placed);
        if (placing.placed.empty()) {
            // Not running (or no window yet): one launch, whose windows
            // take as many saved ones as they can.
            launchFor(saved, bundleID, restoring);
            continue;
        }
        // One process per window is common (terminals): each saved window
        // left over gets a launch of its own.
        for (const auto& entry : placing.left) launchFor({entry}, bundleID, restoring);
    }
    restoring->raise();
}

void LayoutStore::launchFor(std::vector<Numbered> saved, const std::string& bundleID,
                            const std::shared_ptr<Restoring>& restoring) {
    auto& installed = platform::installedApplications();
    if (!installed.find(bundleID)) return;
    // The windows there before the launch are not its new ones.
    std::set<std::uint32_t> excluding;
    for (const auto& window : LaunchPlacer::windowsOf({bundleID, std::nullopt}))
        if (auto number = window->windowNumber()) excluding.insert(*number);
    const platform::LaunchResult launched = installed.launch(bundleID);
    if (!launched.launched) return;
    platform::mainQueue().post([saved = std::move(saved), bundleID, pid = launched.pid,
                                excluding = std::move(excluding), restoring]() mutable {
        placeWhenReady(std::move(saved), bundleID, pid, std::move(excluding), kAttempts, restoring);
    });
}

void LayoutStore::placeWhenReady(std::vector<Numbered> saved, std::string bundleID, std::optional<std::int32_t> pid,
                                 std::set<std::uint32_t> excluding, int attempts,
                                 const std::shared_ptr<Restoring>& restoring) {
    std::vector<AXWindowRef> windows;
    for (auto& window : LaunchPlacer::windowsOf({bundleID, pid})) {
        auto number = window->windowNumber().value_or(0);
        if (!excluding.contains(number) && !restoring->taken.contains(number)) windows.push_back(std::move(window));
    }
    const bool ready = std::any_of(windows.begin(), windows.end(),
                                   [](const AXWindowRef& w) { return w->subrole() == platform::ax::kStandardWindow; });
    if (!ready && attempts > 0) {
        platform::mainQueue().after(kRetryDelay, [saved = std::move(saved), bundleID = std::move(bundleID), pid,
                                                  excluding = std::move(excluding), attempts, restoring]() mutable {
            placeWhenReady(std::move(saved), std::move(bundleID), pid, std::move(excluding), attempts - 1, restoring);
        });
        return;
    }
    Placing placing = place(saved, windows);
    if (placing.placed.empty()) return;
    restoring->add(placing.placed);
    restoring->raise();
    // The launch opened fewer windows than were saved: one more for each.
    for (const auto& entry : placing.left) launchFor({entry}, bundleID, restoring);
}

} // namespace halvorin
