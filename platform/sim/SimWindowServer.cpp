// The simulated window list, generated afresh at every request.
#include "platform/sim/SimWindowServer.h"

#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace halvorin::sim {

// Staged entries and the desktop's windows are merged anew at each request, so a change to either
// shows in the next list. Entries without an index are ranked by layer together with the windows;
// those with one are inserted after sorting, whatever their layer.
void SimWindowServer::addEntry(platform::WindowInfo entry, std::optional<std::size_t> index) {
    m_extras.push_back({std::move(entry), index});
}

std::optional<std::vector<platform::WindowInfo>> SimWindowServer::onScreenWindows() {
    ++m_calls;
    if (m_fails) return std::nullopt;

    struct Ranked {
        std::int64_t layer;
        platform::WindowInfo info;
    };
    // Staged entries first, so that the stable sort by layer keeps them in
    // front of the windows of their layer.
    std::vector<Ranked> ranked;
    for (const auto& extra : m_extras)
        if (!extra.index) ranked.push_back({extra.info.layer.value_or(0), extra.info});
    for (const Window* w : m_desktop.stackingOrder()) {
        if (!w->onScreen || w->minimized || w->type == Window::Type::desktop) continue;
        platform::WindowInfo info;
        // A window numbered 0 is still listed, but with its number left unset.
        if (w->number != 0) info.number = w->number;
        info.ownerPid = w->pid;
        info.layer = w->layer;
        info.bounds = w->frame;
        if (const Application* app = m_desktop.application(w->pid)) info.ownerName = app->info.name;
        info.name = w->title;
        ranked.push_back({w->layer, std::move(info)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.layer > b.layer; });

    std::vector<platform::WindowInfo> list;
    list.reserve(ranked.size() + m_extras.size());
    for (auto& r : ranked) list.push_back(std::move(r.info));
    // Insertion follows staging order and each index is clamped to the list as it has grown: with
    // two items, index 9 appends. Of two entries with the same index in range, the later one ends
    // up in front.
    for (const auto& extra : m_extras)
        if (extra.index)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(*extra.index, list.size())), extra.info);
    return list;
}

} // namespace halvorin::sim
