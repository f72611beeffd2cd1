// The update hook's one instance.
#include "app/Updater.h"

#include "engine/SharedInstance.h"

namespace halvorin {

Updater& Updater::shared() { return SharedInstance<Updater>::get(); }

} // namespace halvorin
