// Snapshot move animation (stand-in).
#include "engine/SnapshotAnimator.h"

#include "engine/SharedInstance.h"

namespace halvorin {

SnapshotAnimator& SnapshotAnimator::shared() { return SharedInstance<SnapshotAnimator>::get(); }

} // namespace halvorin
