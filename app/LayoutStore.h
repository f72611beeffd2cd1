// The saved layouts: named snapshots of where the visible windows stand,
// kept in layouts.json, and putting a layout's windows back, launching the
// applications that are not running.
#pragma once

#include "app/LayoutFile.h"
#include "engine/AXWindow.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorin {

class LayoutStore {
public:
    // Retries while a launched application shows no standard window yet,
    // kRetryDelay apart: the last of the 25 checks is 6 s after the first.
    static constexpr int kAttempts = 24;
    static constexpr double kRetryDelay = 0.25;

    // Loads the file from the platform's data folder (creating that folder,
    // private to the user; one that is not ours is neither read nor written).
    LayoutStore();
    static LayoutStore& shared();

    // In stored order: file order, new names appended, replaced layouts
    // kept in their place.
    const std::vector<SavedLayout>& layouts() const { return m_layouts; }
    // The first layout whose name matches, ignoring case.
    std::optional<SavedLayout> layout(std::string_view named) const;
    // Puts the layout's windows back; returns at once, and the windows of
    // applications it launches are placed when they appear. An
    // application's windows are those of all its processes; a saved window
    // left without a live one is launched again.
    void restore(const SavedLayout& layout);
    // Snapshots the visible windows under `named` (as given): a layout of
    // exactly that name is replaced in its place, any other name appended.
    SavedLayout saveCurrent(std::string_view named);
    // Removes every layout with that id and writes the file.
    void deleteLayout(std::string_view id);

    // The file; empty when the platform keeps no data files.
    const std::filesystem::path& url() const { return m_url; }
    // Why the last save or delete did not reach the file (said on standard
    // error and in a notification already); nothing when it did.
    const std::optional<std::string>& saveProblem() const { return m_saveProblem; }

private:
    using Numbered = std::pair<std::size_t, SavedWindow>;
    using Placed = std::pair<std::size_t, AXWindowRef>;
    struct Restoring;
    struct Placing {
        std::vector<Placed> placed;
        // Saved windows that found no live window, in saved order.
        std::vector<Numbered> left;
    };

    void persist();
    void failedToSave(const std::string& why);
    // Matches saved windows to live ones (by title first, then in order)
    // and moves them; `windows` may belong to several processes.
    static Placing place(const std::vector<Numbered>& saved, const std::vector<AXWindowRef>& windows);
    // Starts the application once more for `saved` and places them in the
    // windows it opens that no one had before.
    static void launchFor(std::vector<Numbered> saved, const std::string& bundleID,
                          const std::shared_ptr<Restoring>& restoring);
    static void placeWhenReady(std::vector<Numbered> saved, std::string bundleID, std::optional<std::int32_t> pid,
                               std::set<std::uint32_t> excluding, int attempts,
                               const std::shared_ptr<Restoring>& restoring);

    std::filesystem::path m_url;
    std::vector<SavedLayout> m_layouts;
    // The file was there but could not be read: it is moved aside before
    // the first write replaces it.
    bool m_keepAside = false;
    std::optional<std::string> m_saveProblem;
};

} // namespace halvorin
