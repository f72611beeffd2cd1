// The picker's model: builds the keys from the cards and turns key presses and clicks into picks, copies and cancels.
#include "picker/PickerModel.h"

#include "platform/Platform.h"

#include <algorithm>
#include <set>
#include <utility>

namespace halvorin {

namespace {

// Holds the picker's cards and key state and tells observers about changes. PickerKeys is given
// labels, the search-only set and the tile's place, all by position in m_items; that list keeps
// its order and size for the model's life, so an index from the keys can be looked up in it
// directly. Key presses enter through handleKey and clicks through activate, and both lead to the
// browse list or to onPick, with one flag shared between them so that a single pick goes out.
// State is written before observers are notified, so they read the new values.
PickerKeys makeKeys(const std::vector<PickerItem>& items) {
    std::vector<std::string> labels;
    labels.reserve(items.size());
    std::set<int> searchOnly;
    std::optional<int> browseTile;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const PickerItem& item = items[k];
        labels.push_back(item.searchLabel());
        if (!item.window && !item.isBrowseTile) searchOnly.insert(static_cast<int>(k));
        if (item.isBrowseTile && !browseTile) browseTile = static_cast<int>(k);
    }
    return PickerKeys(std::move(labels), std::move(searchOnly), PickerModel::kSearchOnlyLimit, browseTile,
                      PickerModel::kBrowseLimit);
}

} // namespace

PickerModel::PickerModel(std::vector<PickerItem> items, int suggestedCount)
    : PickerModel(std::move(items), suggestedCount, platform::pasteboard()) {}

// m_keys is built from m_items, not from the moved-from parameter, which relies on m_items being
// declared before m_keys in the class.
PickerModel::PickerModel(std::vector<PickerItem> items, int suggestedCount, platform::Pasteboard& pasteboard)
    : m_items(std::move(items)), m_suggestedCount(suggestedCount), m_pasteboard(&pasteboard),
      m_keys(makeKeys(m_items)) {}

// The pointers lead into m_items, so they are good only as long as the model lives.
std::vector<const PickerItem*> PickerModel::visible() const {
    std::vector<const PickerItem*> out;
    for (int k : m_keys.visible()) out.push_back(&m_items[static_cast<std::size_t>(k)]);
    return out;
}

bool PickerModel::handleKey(const KeyPress& event) {
    using Kind = PickerKeys::Outcome::Kind;
    const std::string before = m_keys.query;

    const bool command = event.has(modifier::kCommand);
    std::optional<std::string> clipboard;
    // The pasteboard is read only for Command-V; other key presses pass an empty optional.
    if (command && event.keyCode == keycode::kV) clipboard = m_pasteboard->string();
    const PickerKeys::Outcome outcome = m_keys.handle(event, clipboard);
    notify(Field::keys);

    // Callbacks run last: the controller may drop this model from inside one.
    std::function<void()> callback;
    bool used = true;
    switch (outcome.kind) {
    case Kind::pick: {
        const auto k = static_cast<std::size_t>(outcome.index);
        // A negative index turns into a huge size_t and is caught here too; the key still counts
        // as used.
        if (k >= m_items.size()) break;
        if (m_items[k].isBrowseTile) {
            enterBrowsing();
        } else if (!m_pickDelivered) {
            // The flag is set before the callback runs, and the callback owns copies of onPick and
            // the item, so it can outlive the model.
            m_pickDelivered = true;
            callback = [pick = onPick, item = m_items[k]] { pick(item); };
        }
        break;
    }
    case Kind::copy: m_pasteboard->setString(outcome.text); break;
    case Kind::unhandled: used = false; break;
    case Kind::handled: break;
    case Kind::close: callback = onCancel; break;
    }

    // Only a changed query restarts the caret's clock; moving the selection leaves it alone.
    if (m_keys.query != before) {
        m_lastEdit = platform::mainQueue().wallClock();
        notify(Field::lastEdit);
    }
    // From here on only locals are touched, because the callback may have destroyed this object.
    if (callback) callback();
    return used;
}

void PickerModel::activate(const PickerItem& item) {
    if (item.isBrowseTile) enterBrowsing();
    else deliverPick(item);
}

void PickerModel::deliverPick(const PickerItem& item) {
    if (m_pickDelivered) return;
    m_pickDelivered = true;
    // Copies: the item may live in this model, and the callback may drop it.
    auto pick = onPick;
    const PickerItem chosen = item; // NOLINT(performance-unnecessary-copy-initialization): see above
    pick(chosen);
}

void PickerModel::select(int index) {
    m_keys.select(index);
    notify(Field::keys);
}

void PickerModel::startBrowsing() {
    m_keys.startBrowsing();
    notify(Field::keys);
}

void PickerModel::enterBrowsing() {
    // Same change as startBrowsing, but announced with a spring; startBrowsing is for a picker
    // that opens on the list and has nothing to animate from.
    m_keys.startBrowsing();
    notify(Field::keys, kBrowseSpring);
}

void PickerModel::setAppeared(bool appeared) {
    m_appeared = appeared;
    notify(Field::appeared);
}

void PickerModel::setPickedID(std::optional<int> id) {
    m_pickedID = id;
    notify(Field::pickedID);
}

void PickerModel::setThumbnail(int id, PickerImageRef image) {
    m_thumbnails[id] = std::move(image);
    notify(Field::thumbnails);
}

void PickerModel::wantPreviews(const std::vector<int>& ids) {
    std::vector<int> fresh;
    // insert reports true only for a new id, which also drops repeats within one call: after 1 and
    // 2, a call with 2, 3, 3 passes on just 3.
    for (int id : ids)
        if (m_previewsWanted.insert(id).second) fresh.push_back(id);
    if (fresh.empty()) return;
    // Recorded before the callback runs, so a callback installed later can catch up through
    // wantedPreviews.
    m_wantedPreviews.insert(m_wantedPreviews.end(), fresh.begin(), fresh.end());
    if (onPreviewsWanted) onPreviewsWanted(fresh);
}

PickerModel::ObserverToken PickerModel::addObserver(Observer observer) {
    const ObserverToken token = m_nextToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void PickerModel::removeObserver(ObserverToken token) {
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void PickerModel::notify(Field field, std::optional<Spring> animation) {
    // A copy, so an observer may add or remove observers.
    const auto observers = m_observers;
    // An observer added during this round is first called at the next change; one removed during
    // it is still called from the copy.
    for (const auto& [token, observer] : observers) observer(field, animation);
}

} // namespace halvorin
