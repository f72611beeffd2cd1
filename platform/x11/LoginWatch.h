// The login manager (logind) over D-Bus: the machine's sleep and wake
// (Manager.PrepareForSleep), and the user's session locked, unlocked,
// brought to the foreground or left (Session.Lock, Session.Unlock, the
// Session's Active property). Without a login manager nothing is heard and
// nothing is said.
#pragma once

#include "platform/LoginEvents.h"
#include "platform/x11/BusThread.h"

#include <functional>
#include <memory>

namespace halvorin::platform {
class MainQueue;
}

namespace halvorin::x11 {

class LoginWatch {
public:
    using Deliver = std::function<void(platform::LoginEvent)>;

    // Starts listening on the bus thread; `deliver` runs on the main queue.
    // The session is $XDG_SESSION_ID, else the login manager's own choice
    // for this user ("auto"). Tests point `bus` at a private session bus.
    LoginWatch(BusThread& thread, platform::MainQueue& queue, Deliver deliver,
               BusThread::Bus bus = BusThread::Bus::system);
    // Stops listening; nothing is delivered after the bus thread handled this.
    ~LoginWatch();
    LoginWatch(const LoginWatch&) = delete;
    LoginWatch& operator=(const LoginWatch&) = delete;

    struct State;

private:
    BusThread& m_thread;
    std::shared_ptr<State> m_state;
};

} // namespace halvorin::x11
