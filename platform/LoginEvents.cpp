// The login manager's events as workspace notices.
#include "platform/LoginEvents.h"

#include "platform/Platform.h"

namespace halvorin::platform {

// Turns a login manager event into a text name or into posts on the platform's notification
// centres. Wakes and session changes go to the workspace centre but an unlock goes to the
// distributed one, so an observer has to register with the matching centre. Neither function keeps
// any state.
std::string_view name(LoginEvent event) {
    switch (event) {
    case LoginEvent::goingToSleep: return "goingToSleep";
    case LoginEvent::wokeFromSleep: return "wokeFromSleep";
    case LoginEvent::locked: return "locked";
    case LoginEvent::unlocked: return "unlocked";
    case LoginEvent::becameActive: return "becameActive";
    case LoginEvent::resignedActive: return "resignedActive";
    }
    // Reached only by a value outside the enumerators, each of which returns above.
    return "?";
}

void postLoginEvent(Platform& platform, LoginEvent event) {
    namespace n = notification;
    switch (event) {
    case LoginEvent::wokeFromSleep:
        platform.workspaceCenter().post(n::kDidWake);
        platform.workspaceCenter().post(n::kScreensDidWake);
        break;
    case LoginEvent::unlocked: platform.distributedCenter().post(n::kScreenIsUnlocked); break;
    case LoginEvent::becameActive: platform.workspaceCenter().post(n::kSessionDidBecomeActive); break;
    case LoginEvent::resignedActive: platform.workspaceCenter().post(n::kSessionDidResignActive); break;
    case LoginEvent::goingToSleep:
    case LoginEvent::locked: break;
    }
}

} // namespace halvorin::platform
