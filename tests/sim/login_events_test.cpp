// The login manager's events as the notices the program observes.
#include <gtest/gtest.h>

#include "platform/LoginEvents.h"
#include "support/SimDesktopFixture.h"

#include <string>
#include <vector>

namespace halvorin::sim {
namespace {

using platform::LoginEvent;
namespace n = platform::notification;

// Checks which notifications each login event turns into, and on which notification centre. SetUp
// subscribes to five names on two centres before anything is posted; each handler appends its
// label to one shared list, which the test clears, fills by posting an event and compares. Because
// the label carries the centre's prefix, a right name posted on the wrong centre fails too.
class LoginEvents : public test::SimDesktopFixture {
protected:
    void SetUp() override {
        SimDesktopFixture::SetUp();
        for (auto name : {n::kDidWake, n::kScreensDidWake, n::kSessionDidBecomeActive, n::kSessionDidResignActive})
            listen(desktop.workspaceCenter(), "workspace ", name);
        listen(desktop.distributedCenter(), "distributed ", n::kScreenIsUnlocked);
    }
    // The label is built once and owned by the handler, so it does not depend on the arguments
    // still being there when a notification arrives.
    void listen(platform::NotificationCenter& center, std::string prefix, std::string_view name) {
        center.addObserver(
            name, [this, label = prefix + std::string(name)](const platform::UserInfo&) { heard.push_back(label); });
    }
    std::vector<std::string> heard;
};

TEST_F(LoginEvents, EachEventPostsWhatItMeans) {
    // An empty list means that none of the five names was heard. Order counts as well: waking
    // reports the machine before the screens.
    const struct {
        LoginEvent event;
        std::vector<std::string> posted;
    } cases[] = {
        {LoginEvent::wokeFromSleep,
         {"workspace NSWorkspaceDidWakeNotification", "workspace NSWorkspaceScreensDidWakeNotification"}},
        {LoginEvent::unlocked, {"distributed com.apple.screenIsUnlocked"}},
        {LoginEvent::becameActive, {"workspace NSWorkspaceSessionDidBecomeActiveNotification"}},
        {LoginEvent::resignedActive, {"workspace NSWorkspaceSessionDidResignActiveNotification"}},
        {LoginEvent::goingToSleep, {}},
        {LoginEvent::locked, {}},
    };
    for (const auto& c : cases) {
        heard.clear();
        platform::postLoginEvent(desktop, c.event);
        // Compared right after posting, with no time advanced, so the observers have to be called
        // within postLoginEvent().
        EXPECT_EQ(heard, c.posted) << platform::name(c.event);
    }
}

} // namespace
} // namespace halvorin::sim
