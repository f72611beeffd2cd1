// A feature switch bound to its setting.
#include "settings/PrefToggle.h"

#include "platform/Platform.h"

namespace halvorin {

bool PrefToggle::value() const {
    auto& defaults = platform::defaults();
    return defaults.object(key) ? defaults.boolForKey(key) : true;
}

void PrefToggle::set(bool on) const {
    platform::defaults().set(key, on);
    if (onChange) onChange();
}

} // namespace halvorin
