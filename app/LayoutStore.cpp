// The saved-layout stand-in.
#include "app/LayoutStore.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

#include <algorithm>
#include <cctype>

namespace halvorin {

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

LayoutStore& LayoutStore::shared() { return SharedInstance<LayoutStore>::get(); }

std::optional<SavedLayout> LayoutStore::layout(std::string_view named) const {
    for (const auto& layout : m_layouts)
        if (sameIgnoringCase(layout.name, named)) return layout;
    return std::nullopt;
}

void LayoutStore::restore(const SavedLayout& layout) { recordStandIn("LayoutStore.restore " + layout.name); }

SavedLayout LayoutStore::saveCurrent(std::string_view named) {
    recordStandIn("LayoutStore.saveCurrent " + std::string(named));
    SavedLayout saved{"layout-" + std::to_string(m_nextId++), std::string(named)};
    auto it = std::find_if(m_layouts.begin(), m_layouts.end(),
                           [&](const SavedLayout& l) { return sameIgnoringCase(l.name, named); });
    if (it != m_layouts.end()) *it = saved;
    else m_layouts.push_back(saved);
    return saved;
}

void LayoutStore::deleteLayout(std::string_view id) {
    recordStandIn("LayoutStore.delete " + std::string(id));
    std::erase_if(m_layouts, [id](const SavedLayout& l) { return l.id == id; });
}

} // namespace halvorin
