// Watching the settings file's folders with inotify on Qt's event loop.
#include "platform/x11/SettingsWatch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace halvorin::x11 {

namespace fs = std::filesystem;

namespace {

// Every way a file in the folder can get new contents: written in place,
// replaced by a rename, created, removed; and the folder itself appearing.
constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

SettingsWatch::SettingsWatch(platform::Defaults& defaults, platform::MainQueue& queue)
    : m_defaults(defaults), m_queue(queue) {
    m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd < 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { onEvents(); });
    addWatches();
}

SettingsWatch::~SettingsWatch() {
    if (m_pending) m_queue.cancel(*m_pending);
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

void SettingsWatch::addWatches() {
    for (fs::path folder : m_defaults.watchedFolders()) {
        // Watching a folder twice gives the same watch: this is safe to repeat.
        while (!folder.empty()) {
            if (::inotify_add_watch(m_fd, folder.c_str(), kMask | IN_ONLYDIR) >= 0) break;
            if (folder == folder.parent_path()) break;
            folder = folder.parent_path();
        }
    }
}

void SettingsWatch::onEvents() {
    alignas(inotify_event) char buf[4096];
    while (::read(m_fd, buf, sizeof buf) > 0) {}
    if (m_pending) m_queue.cancel(*m_pending);
    m_pending = m_queue.after(kSettle, [this] {
        m_pending.reset();
        m_defaults.refresh();
        // A folder that was missing may exist now, or a link may point
        // elsewhere.
        addWatches();
    });
}

} // namespace halvorin::x11
