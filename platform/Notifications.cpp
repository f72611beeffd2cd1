// Notification centres: named notifications posted to observers, in order.
#include "platform/Notifications.h"

#include <algorithm>

namespace halvorin::platform {

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name, Observer observer) {
    Token token = m_next++;
    m_entries.push_back({token, std::string(name), std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::erase_if(m_entries, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(std::string_view name, const UserInfo& info) {
    // Copy first: an observer may add or remove observers.
    std::vector<Entry> snapshot;
    for (const auto& e : m_entries)
        if (e.name == name) snapshot.push_back(e);
    for (const auto& e : snapshot) {
        bool stillThere = std::any_of(m_entries.begin(), m_entries.end(),
                                      [&](const Entry& x) { return x.token == e.token; });
        if (stillThere) e.observer(info);
    }
}

} // namespace halvorin::platform
