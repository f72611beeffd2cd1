// The state of one open picker: its cards, keys and search, previews, the flags the view animates on, and the way a
// choice goes back.
#pragma once

#include "core/KeyPress.h"
#include "core/PickerKeys.h"
#include "picker/PickerImage.h"
#include "picker/PickerItem.h"
#include "platform/Pasteboard.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin {

// A new model is made for every showing and dropped when the picker closes.
// Main thread only. The published state (keys, thumbnails, appeared,
// pickedID, lastEdit) changes only through the operations below, and every
// change is announced to the observers, which redraw.
class PickerModel {
public:
    static constexpr std::string_view kDefaultTitle = "Choose a window for this side";
    // Applications listed with a query, and while browsing.
    static constexpr std::size_t kSearchOnlyLimit = 4;
    static constexpr std::size_t kBrowseLimit = 12;
    // 1 January of the year 1, in seconds since 1970: before any edit.
    static constexpr double kDistantPast = -62135596800.0;

    // An animation the view should give a change.
    struct Spring {
        double response;
        double dampingFraction;
        bool operator==(const Spring&) const = default;
    };
    // Entering the application list from the browse tile.
    static constexpr Spring kBrowseSpring{0.3, 0.85};

    enum class Field { keys, thumbnails, appeared, pickedID, lastEdit };
    using Observer = std::function<void(Field, std::optional<Spring>)>;
    using ObserverToken = std::uint64_t;

    // The general pasteboard serves paste and copy.
    PickerModel(std::vector<PickerItem> items, int suggestedCount);
    // `pasteboard` must outlive the model.
    PickerModel(std::vector<PickerItem> items, int suggestedCount, platform::Pasteboard& pasteboard);
    PickerModel(const PickerModel&) = delete;
    PickerModel& operator=(const PickerModel&) = delete;

    // --- Fixed for the showing.
    // Window items (suggestions first), application items, the browse tile;
    // the item at index k has id k.
    const std::vector<PickerItem>& items() const { return m_items; }
    // Leading window items that form the "Suggested" section.
    int suggestedCount() const { return m_suggestedCount; }
    platform::Pasteboard& pasteboard() const { return *m_pasteboard; }

    // --- Set by the controller before the panel shows; not published.
    std::string title{kDefaultTitle};
    // Window previews were allowed when the picker opened.
    bool previewsEnabled = false;
    std::function<void(const PickerItem&)> onPick = [](const PickerItem&) {};
    std::function<void()> onCancel = [] {};
    std::function<void()> onEnablePreviews = [] {};
    // Called with the ids of cards whose live previews are newly wanted.
    std::function<void(const std::vector<int>&)> onPreviewsWanted = [](const std::vector<int>&) {};

    // --- Published.
    const PickerKeys& keys() const { return m_keys; }
    // Live previews by item id.
    const std::map<int, PickerImageRef>& thumbnails() const { return m_thumbnails; }
    bool appeared() const { return m_appeared; }
    std::optional<int> pickedID() const { return m_pickedID; }
    // Wall-clock seconds since 1970 of the last change of the query.
    double lastEdit() const { return m_lastEdit; }

    // The items shown now, in display order (the keys' visible indexes).
    std::vector<const PickerItem*> visible() const;

    // One key press; true when the picker used it (the caller swallows it).
    bool handleKey(const KeyPress& event);
    // A click on a card (or its accessibility action): the browse tile opens
    // the application list, any other item is picked.
    void activate(const PickerItem& item);
    // The pointer entered the card at `index` of `visible`.
    void select(int index);
    // Opens on the application list, at once (no window to offer).
    void startBrowsing();

    // The controller's and the preview task's writes.
    void setAppeared(bool appeared);
    void setPickedID(std::optional<int> id);
    void setThumbnail(int id, PickerImageRef image);
    // A view shows these cards (item ids), or is about to: their live
    // previews are wanted. Only what is in view is captured, so that an
    // opening costs the same with thirty windows or three hundred. Ids
    // wanted before are not passed on again.
    void wantPreviews(const std::vector<int>& ids);
    // Every id wanted so far, in the order first wanted.
    const std::vector<int>& wantedPreviews() const { return m_wantedPreviews; }

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

private:
    void notify(Field field, std::optional<Spring> animation = std::nullopt);
    void enterBrowsing();
    // Calls onPick at most once per model: a second click or Return while
    // the first pick closes the picker must not place a second window.
    void deliverPick(const PickerItem& item);

    std::vector<PickerItem> m_items;
    int m_suggestedCount = 0;
    platform::Pasteboard* m_pasteboard;
    PickerKeys m_keys;
    std::map<int, PickerImageRef> m_thumbnails;
    std::vector<int> m_wantedPreviews;
    std::set<int> m_previewsWanted;
    bool m_appeared = false;
    std::optional<int> m_pickedID;
    double m_lastEdit = kDistantPast;
    bool m_pickDelivered = false;
    std::vector<std::pair<ObserverToken, Observer>> m_observers;
    ObserverToken m_nextToken = 1;
};

} // namespace halvorin
