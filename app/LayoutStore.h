// STAND-IN for the saved layouts until the layout store exists: layouts
// live in memory only, saving captures no windows and restoring moves
// nothing. Every call is recorded in standInTrace() so that the layout hot
// keys and the layout URL commands can be tested.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin {

struct SavedLayout {
    std::string id;
    std::string name;
    std::size_t windowCount = 0; // the stand-in captures no windows
};

class LayoutStore {
public:
    static LayoutStore& shared();

    // In stored order; empty at start.
    const std::vector<SavedLayout>& layouts() const { return m_layouts; }
    // The first layout whose name matches, ignoring case.
    std::optional<SavedLayout> layout(std::string_view named) const;
    // Records "LayoutStore.restore <name>".
    void restore(const SavedLayout& layout);
    // Records "LayoutStore.saveCurrent <name>"; a layout of that name is
    // replaced in its place, a new name is appended.
    SavedLayout saveCurrent(std::string_view named);
    // Records "LayoutStore.delete <id>" and removes the layout with that id.
    void deleteLayout(std::string_view id);

private:
    std::vector<SavedLayout> m_layouts;
    int m_nextId = 1;
};

} // namespace halvorin
