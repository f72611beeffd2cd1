// The update hook's one instance.
#include "engine/Updater.h"

#include "engine/SharedInstance.h"

namespace halvorin {

Updater& Updater::shared() { return SharedInstance<Updater>::get(); }

} // namespace halvorin
