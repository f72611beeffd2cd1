// The backend's shared parts, handed to each platform service.
#pragma once

namespace halvorin::platform {
// Bundles references to the backend's shared parts so that a service takes one argument. It owns
// none of them: each part must outlive the context's use. Forward declarations suffice for
// references.
class MainQueue;
}

namespace halvorin::x11 {

class Applications;
class ClientTracker;
class Connection;
struct Atoms;
class EventPump;
class FrameWriter;
class HelperWindow;
class Monitors;
class ProcessIds;
class WindowFacts;
class WmSupport;

struct Context {
    Connection& conn;
    const Atoms& atoms;
    EventPump& pump;
    platform::MainQueue& queue;
    WmSupport& wm;
    HelperWindow& helper;
    Monitors& monitors;
    ProcessIds& pids;
    ClientTracker& tracker;
    FrameWriter& writer;
    Applications& applications;
    WindowFacts& facts;
};

} // namespace halvorin::x11
