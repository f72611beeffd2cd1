// What the login manager says about the machine and the user's session,
// and the workspace notices each one becomes.
#pragma once

#include <string_view>

namespace halvorin::platform {

class Platform;

enum class LoginEvent {
    goingToSleep,
    wokeFromSleep,
    locked,
    unlocked,
    becameActive,   // the session came to the foreground (a switch back to this user)
    resignedActive, // another session took the seat
};

std::string_view name(LoginEvent event);

// Posts the notices the program observes for `event`: a wake is the
// machine's and its screens' wake, an unlock the screen's unlock, and the
// session's changes of foreground its becoming and resigning active. Going
// to sleep and locking post nothing.
void postLoginEvent(Platform& platform, LoginEvent event);

} // namespace halvorin::platform
