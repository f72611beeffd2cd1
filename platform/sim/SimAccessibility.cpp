// Accessibility messages answered from the simulated desktop's state.
#include "platform/sim/SimAccessibility.h"

#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cmath>

namespace halvorin::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using Kind = AXElement::Kind;
namespace ax = platform::ax;

namespace {
// Answers accessibility calls by looking handles up in the simulated desktop and reading or
// changing its state directly. Most calls go through begin, which checks trust, resolves the
// handle into a Target and uses up the timeout of an unresponsive application. Attribute reads,
// writes and actions then consult the staged overrides before the real state. Writes, drags and
// actions are logged before they run, and their result is filled in afterwards. Delays,
// notifications and costs all go through the desktop's main queue and its virtual clock. Observers
// reach this object through a shared hub that they hold weakly.
constexpr std::string_view kChildren = "AXChildren";
constexpr std::string_view kHidden = "AXHidden";
constexpr std::string_view kFocusedApplication = "AXFocusedApplication";
constexpr std::string_view kRoleApplication = "AXApplication";
constexpr std::string_view kRoleSystemWide = "AXSystemWide";
// Parent chains are staged by tests and may loop; a walk gives up after this.
constexpr int kMaxDepth = 10'000;

// Infinite and NaN coordinates are refused before a write, so they do not end up in a window's
// frame.
bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const Size& s) { return std::isfinite(s.width) && std::isfinite(s.height); }

// The frame, in Accessibility coordinates (y down from the primary
// display's top), of the display holding the centre of `frame`, else of the
// primary display.
std::optional<Rect> displayOf(const std::vector<platform::Screen>& screens, const Rect& frame) {
    if (screens.empty()) return std::nullopt;
    // The flip is measured from the top of the first screen. With a primary display 1080 high
    // starting at 0, a display above it spanning 1080 to 1980 flips to a y of 1080 - 1980 = -900.
    const double top = screens.front().frame.maxY();
    auto flipped = [top](const Rect& r) { return Rect(r.minX(), top - r.maxY(), r.width(), r.height()); };
    for (const auto& screen : screens)
        if (flipped(screen.frame).contains(Point{frame.midX(), frame.midY()})) return flipped(screen.frame);
    return flipped(screens.front().frame);
}

// Drops the caller's timeout, so that handles kept in the log or in registrations, or handed out
// as values, carry none of their own.
AXElement plain(AXElement e) {
    e.messagingTimeout = 0;
    return e;
}

// A read's answer: the value in `out`, and success.
AXError give(AXValue& out, AXValue value) {
    out = std::move(value);
    return AXError::success;
}

// An element-valued attribute: no value when the element is not set.
AXError giveElement(AXValue& out, const std::optional<AXElement>& e) {
    // An unset and an invalid element are treated alike, and `out` is left untouched for both.
    return e && e->isValid() ? give(out, plain(*e)) : AXError::noValue;
}
} // namespace

// ---------------------------------------------------------------- observers

struct SimAccessibility::ObserverHub {
    // Lasting ownership of the hub lies with this owner, while observers and queued notifications
    // keep weak references. A hub that can still be locked therefore means the owner is there to
    // be called.
    SimAccessibility* owner;
    // Not owned: an observer adds itself in its constructor and takes itself out in its
    // destructor.
    std::vector<SimObserver*> observers;
    // Counts up with each observer made. A queued notification names its observer by serial rather
    // than by address, so a later observer placed at the same address is not mistaken for it.
    std::uint64_t nextSerial = 1;
};

// Holds one client's registrations for a single process. The hub knows it by address, so it has to
// stay where it was built until it is destroyed. SimAccessibility::notify asks hears when an event
// happens and again just before deliver.
class SimObserver final : public platform::AXObserver {
public:
    SimObserver(const std::shared_ptr<SimAccessibility::ObserverHub>& hub, std::int32_t pid, Callback callback)
        : m_hub(hub), m_pid(pid), m_serial(hub->nextSerial++), m_callback(std::move(callback)) {
        hub->observers.push_back(this);
    }
    ~SimObserver() override {
        // The observer may outlive the SimAccessibility that made it; the lock then fails and
        // there is no list left to leave.
        if (auto hub = m_hub.lock()) std::erase(hub->observers, this);
    }

    AXError addNotification(const AXElement& element, std::string_view notification) override {
        auto hub = m_hub.lock();
        if (!hub) return AXError::invalidUIElement;
        if (element.kind != Kind::application && element.kind != Kind::window && element.kind != Kind::other)
            return AXError::illegalArgument;
        // An observer is bound to the process it was created for, so elements of another process
        // are refused before the desktop is asked about them.
        if (element.pid != m_pid) return AXError::illegalArgument;
        SimAccessibility::Target target;
        // Registering is a message like a read: it needs trust, a live element and an application
        // that answers, and may use up the timeout.
        if (AXError error = hub->owner->begin(element, target); error != AXError::success) return error;
        // Registering the same pair twice succeeds but stores one entry, so a single removal ends
        // it and an event is not delivered twice.
        if (!listensTo(element, notification)) m_registrations.push_back({plain(element), std::string(notification)});
        return AXError::success;
    }

    AXError removeNotification(const AXElement& element, std::string_view notification) override {
        // Removal works on the stored list alone, without begin. It therefore succeeds for a
        // window that has closed or after trust was withdrawn, and fails when the pair was not
        // registered.
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                               [&](const auto& r) { return r.first == element && r.second == notification; });
        if (it == m_registrations.end()) return AXError::failure;
        m_registrations.erase(it);
        return AXError::success;
    }

    // Registered on the window itself or on its whole application.
    bool hears(const AXElement& window, std::string_view notification) const {
        // The application handle is rebuilt from the window's pid, in the same form
        // SimAccessibility::application gives, so that it compares equal to a registration made on
        // the application.
        AXElement app{Kind::application, window.pid, 0, 0};
        return window.pid == m_pid && (listensTo(window, notification) || listensTo(app, notification));
    }

    std::uint64_t serial() const { return m_serial; }
    void deliver(const AXElement& window, const std::string& notification) const { m_callback(window, notification); }

private:
    bool listensTo(const AXElement& element, std::string_view notification) const {
        return std::any_of(m_registrations.begin(), m_registrations.end(),
                           [&](const auto& r) { return r.first == element && r.second == notification; });
    }

    std::weak_ptr<SimAccessibility::ObserverHub> m_hub;
    std::int32_t m_pid;
    std::uint64_t m_serial;
    Callback m_callback;
    std::vector<std::pair<AXElement, std::string>> m_registrations;
};

SimAccessibility::SimAccessibility(Desktop& desktop)
    : m_desktop(desktop), m_hub(std::make_shared<ObserverHub>(ObserverHub{this, {}, 1})) {}

SimAccessibility::~SimAccessibility() = default;

std::unique_ptr<platform::AXObserver> SimAccessibility::createObserver(std::int32_t pid,
                                                                       platform::AXObserver::Callback callback) {
    // No observer is made for a pid the desktop does not know, so callers must check for null.
    if (!m_desktop.application(pid)) return nullptr;
    return std::make_unique<SimObserver>(m_hub, pid, std::move(callback));
}

void SimAccessibility::notify(const AXElement& window, std::string_view notification) {
    const AXElement element = plain(window);
    const std::string name(notification);
    for (const SimObserver* observer : m_hub->observers) {
        if (!observer->hears(element, name)) continue;
        // Delivered later, like a run-loop source; by then the observer may
        // be gone or may have stopped listening.
        std::weak_ptr<ObserverHub> weakHub = m_hub;
        // The task captures the hub weakly and not this object, so it does nothing once the
        // SimAccessibility is gone. The element and name are copied, since the caller's arguments
        // may have ended by the time it runs.
        m_desktop.mainQueue().post([weakHub, serial = observer->serial(), element, name] {
            auto hub = weakHub.lock();
            if (!hub) return;
            for (const SimObserver* o : hub->observers)
                if (o->serial() == serial && o->hears(element, name)) o->deliver(element, name);
        });
    }
}

// ---------------------------------------------------------------- messages

bool SimAccessibility::isProcessTrusted(bool prompt) {
    // Each untrusted call that asks for a prompt counts, whether or not the desktop shows another
    // notification. Prompting does not grant trust, so the answer is still false.
    if (!m_trusted && prompt) {
        ++m_prompts;
        m_desktop.promptForTrust({"Halvorin cannot move windows", "The simulated desktop withholds trust.", false});
    }
    return m_trusted;
}

// Turns a handle into pointers to the desktop's current objects, to be used within the same call.
// A window or inner element is found first and its application second; that application may be
// null without an error, so code that needs it has to check.
AXError SimAccessibility::resolve(const AXElement& element, Target& target) {
    switch (element.kind) {
    case Kind::invalid: return AXError::illegalArgument;
    case Kind::systemWide: break;
    case Kind::application:
        target.app = m_desktop.application(element.pid);
        if (!target.app) return AXError::invalidUIElement;
        break;
    case Kind::window:
        target.window = m_desktop.window(element);
        if (!target.window) return AXError::invalidUIElement;
        target.app = m_desktop.application(element.pid);
        break;
    case Kind::other:
        target.ui = m_desktop.uiElement(element);
        if (!target.ui) return AXError::invalidUIElement;
        target.app = m_desktop.application(element.pid);
        break;
    }
    // The overrides may be null, which means nothing is staged for this element.
    target.overrides = m_desktop.overridesFor(element);
    return AXError::success;
}

AXError SimAccessibility::begin(const AXElement& element, Target& target) {
    // Trust comes before the lookup, so an untrusted caller gets apiDisabled even for a handle
    // whose element is gone.
    if (!m_trusted) return AXError::apiDisabled;
    if (AXError error = resolve(element, target); error != AXError::success) return error;
    if (target.app && target.app->unresponsive) {
        // An unresponsive application costs the caller the whole timeout before the call fails. A
        // handle with a timeout of 0.25 uses up 0.25 seconds; one with 0 uses up the default.
        m_desktop.mainQueue().consume(element.messagingTimeout > 0 ? element.messagingTimeout
                                                                   : kDefaultMessagingTimeout);
        return AXError::cannotComplete;
    }
    return AXError::success;
}

AXError SimAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& out) {
    Target target;
    if (AXError error = begin(element, target); error != AXError::success) return error;
    if (target.overrides) {
        if (auto it = target.overrides->find(attribute); it != target.overrides->end()) {
            // A staged error wins over a staged value. An entry that has neither, such as one
            // staged for writes alone, falls through to the real state.
            if (it->second.readError) return *it->second.readError;
            if (it->second.readValue) {
                out = *it->second.readValue;
                return AXError::success;
            }
        }
    }
    return read(element, target, attribute, out);
}

// Lists direct children. The window that owns the parent is found first, and its elements are then
// filtered by their parent handle, so deeper descendants are left out. A parent without a window
// gives an empty list.
std::vector<AXElement> SimAccessibility::childrenOf(const AXElement& parent) const {
    std::vector<AXElement> out;
    const Window* w = nullptr;
    if (parent.kind == Kind::window) w = m_desktop.windowById(parent.id);
    else if (parent.kind == Kind::other) {
        if (const UIElement* e = m_desktop.uiElement(parent)) w = m_desktop.windowById(e->ownerWindow);
    }
    if (!w) return out;
    for (const UIElement* e : m_desktop.elementsIn(*w))
        if (e->parent == parent) out.push_back(e->element());
    return out;
}

AXError SimAccessibility::read(const AXElement& element, const Target& target, std::string_view attribute,
                               AXValue& out) {
    // The dereferences below rely on begin having succeeded: it guarantees an application for an
    // application handle, and a window or an inner element for the remaining kinds.
    if (element.kind == Kind::systemWide) return readSystemWide(attribute, out);
    if (element.kind == Kind::application) return readApplication(*target.app, attribute, out);
    return readElement(element, target, attribute, out);
}

AXError SimAccessibility::readSystemWide(std::string_view attribute, AXValue& out) {
    if (attribute == ax::kRole) return give(out, std::string(kRoleSystemWide));
    if (attribute == kFocusedApplication) {
        auto pid = m_desktop.workspace().frontmostPid();
        const Application* app = pid ? m_desktop.application(*pid) : nullptr;
        // No frontmost process, or one the desktop has no application for, reads as noValue rather
        // than as an error of the system-wide element.
        return app ? give(out, app->element()) : AXError::noValue;
    }
    return AXError::attributeUnsupported;
}

AXError SimAccessibility::readApplication(const Application& app, std::string_view attribute, AXValue& out) {
    if (attribute == ax::kRole) return give(out, std::string(kRoleApplication));
    if (attribute == ax::kTitle) return give(out, app.info.name);
    if (attribute == ax::kWindows) {
        // The refusal covers the window list; the title, the focused window and the other
        // attributes here still answer.
        if (app.refusesAccessibility) return AXError::failure;
        std::vector<AXElement> windows;
        // The windows come in the desktop's stacking order, including minimized ones if that order
        // holds them, as no state is filtered here.
        for (const Window* w : m_desktop.stackingOrder())
            if (w->pid == app.info.pid) windows.push_back(w->element());
        return give(out, std::move(windows));
    }
    if (attribute == ax::kFocusedWindow) return giveElement(out, app.focusedWindow);
    if (attribute == ax::kMainWindow) return giveElement(out, app.mainWindow);
    if (attribute == ax::kFrontmost) return give(out, m_desktop.workspace().frontmostPid() == app.info.pid);
    if (attribute == kHidden) return give(out, app.info.hidden);
    if (attribute == ax::kEnhancedUserInterface) {
        // An empty optional means the application lacks the attribute altogether, which differs
        // from having it set to false. The write and the settable query make the same distinction.
        if (!app.enhancedUserInterface) return AXError::attributeUnsupported;
        return give(out, *app.enhancedUserInterface);
    }
    return AXError::attributeUnsupported;
}

// A window or an element inside one: what both have, then each its own.
AXError SimAccessibility::readElement(const AXElement& element, const Target& target, std::string_view attribute,
                                      AXValue& out) {
    // Windows and inner elements share ElementState, so the common attributes are read once
    // through it. When there is no window, resolve has guaranteed an inner element.
    const ElementState& state = target.window ? static_cast<const ElementState&>(*target.window)
                                              : static_cast<const ElementState&>(*target.ui);
    // An empty role or subrole means there is none and gives noValue, whereas an empty title is a
    // valid answer and succeeds.
    if (attribute == ax::kRole) return state.role.empty() ? AXError::noValue : give(out, state.role);
    if (attribute == ax::kSubrole) return state.subrole.empty() ? AXError::noValue : give(out, state.subrole);
    if (attribute == ax::kTitle) return give(out, state.title);
    if (attribute == ax::kPosition) return give(out, state.frame.origin);
    if (attribute == ax::kSize) return give(out, state.frame.size);
    if (attribute == kChildren) return give(out, childrenOf(element));

    if (const Window* w = target.window) {
        if (attribute == ax::kMinimized) return give(out, w->minimized);
        if (attribute == ax::kFullScreen) return give(out, w->fullScreen);
        // A window whose application cannot be found reads as not main instead of failing.
        if (attribute == ax::kMain) return give(out, target.app && target.app->mainWindow == element);
        if (attribute == ax::kParent) return give(out, AXElement{Kind::application, w->pid, 0, 0});
        return AXError::attributeUnsupported;
    }
    const UIElement& e = *target.ui;
    if (attribute == ax::kParent) return giveElement(out, e.parent);
    if (attribute == ax::kWindow) return giveElement(out, e.window);
    return AXError::attributeUnsupported;
}

AXError SimAccessibility::setAttributeValue(const AXElement& element, std::string_view attribute,
                                            const AXValue& value) {
    // Setting and posting differ in the last argument alone: a set also waits out the window
    // manager's latency for frame writes, and the log keeps which of the two it was.
    return setOrPost(element, attribute, value, true);
}

AXError SimAccessibility::postAttributeValue(const AXElement& element, std::string_view attribute,
                                             const AXValue& value) {
    return setOrPost(element, attribute, value, false);
}

AXError SimAccessibility::setFrameDuringDrag(const AXElement& element, const Rect& frame) {
    // The record is added before anything else, so its time is the start of the call and not the
    // end of any waiting, and failed calls are logged too. An index is kept because a reference
    // into the vector would not survive its growth.
    const std::size_t entry = m_log.size();
    m_log.push_back({plain(element), "frameDuringDrag", AXValue(frame), m_desktop.mainQueue().now(), AXError::success});
    Target target;
    AXError result = begin(element, target);
    if (result == AXError::success && !target.window) result = AXError::attributeUnsupported;
    // Goes through write like any awaited frame write, so the window's cost, the latency and
    // staged refusals apply here as well.
    if (result == AXError::success) result = write(element, target, ax::kFrame, AXValue(frame), true);
    // The frame is already in place when a running drag is dealt with. It ends without a word,
    // starts again from the current pointer, or ends with cannotComplete; in that last case the
    // call fails although the frame was written.
    if (result == AXError::success && target.window->desktopDrag) {
        if (target.window->desktopDragEndsQuietly) {
            target.window->desktopDrag.reset();
        } else if (target.window->desktopDragRestarts) {
            m_desktop.beginDesktopDrag(*target.window, m_desktop.pointerAX());
        } else {
            target.window->desktopDrag.reset();
            result = AXError::cannotComplete;
        }
    }
    m_log[entry].result = result;
    return result;
}

AXError SimAccessibility::resumeDesktopDrag(const AXElement& element, const Rect& handedOver, Point grab) {
    const std::size_t entry = m_log.size();
    m_log.push_back(
        {plain(element), "resumeDesktopDrag", AXValue(handedOver), m_desktop.mainQueue().now(), AXError::success});
    Target target;
    AXError result = begin(element, target);
    if (result == AXError::success && !target.window) result = AXError::actionUnsupported;
    // Acts when no drag is running and the window's origin is still exactly the one handed over.
    // Otherwise the window is left alone and the call still succeeds. The size is not compared.
    if (result == AXError::success && !target.window->desktopDrag && target.window->frame.origin == handedOver.origin) {
        // Back under the pointer where the hand held it, then moved by the
        // desktop again, where it still would.
        const Point p = m_desktop.pointerAX();
        // With the pointer at (500, 300) and a grab of (40, 10), the origin becomes (460, 290),
        // which puts the grabbed spot under the pointer again. The move stays even when the drag
        // cannot restart and the call fails.
        target.window->frame.origin = {p.x - grab.x, p.y - grab.y};
        if (target.window->desktopDragRestarts) m_desktop.beginDesktopDrag(*target.window, p);
        else result = AXError::cannotComplete;
    }
    m_log[entry].result = result;
    return result;
}

AXError SimAccessibility::beginDesktopDrag(const AXElement& element) {
    const std::size_t entry = m_log.size();
    // The empty AXValue still counts as a value in the record, so isAction() is false for a drag.
    m_log.push_back({plain(element), "desktopDrag", AXValue(), m_desktop.mainQueue().now(), AXError::success});
    Target target;
    AXError result = begin(element, target);
    if (result == AXError::success && !target.window) result = AXError::actionUnsupported;
    if (result == AXError::success) m_desktop.beginDesktopDrag(*target.window, m_desktop.pointerAX());
    m_log[entry].result = result;
    return result;
}

AXError SimAccessibility::setOrPost(const AXElement& element, std::string_view attribute, const AXValue& value,
                                    bool wait) {
    const std::size_t entry = m_log.size();
    m_log.push_back(
        {plain(element), std::string(attribute), value, m_desktop.mainQueue().now(), AXError::success, wait});
    Target target;
    AXError result = begin(element, target);
    // write runs after begin has succeeded, which is what makes the pointers in the target usable
    // there.
    if (result == AXError::success) result = write(element, target, attribute, value, wait);
    m_log[entry].result = result;
    return result;
}

AXError SimAccessibility::write(const AXElement& element, const Target& target, std::string_view attribute,
                                const AXValue& value, bool wait) {
    // The cost is charged before overrides and checks, so a refused write takes as long as an
    // accepted one.
    if (target.window) m_desktop.mainQueue().consume(target.window->writeCost);
    const bool frameWrite = attribute == ax::kPosition || attribute == ax::kSize || attribute == ax::kFrame;
    // With a write cost of 0.01 and a latency of 0.05, an awaited position write uses up 0.06
    // seconds and a posted one 0.01. An awaited write of the minimized flag also takes 0.01, as
    // the latency is for frame writes.
    if (target.window && wait && frameWrite) m_desktop.mainQueue().consume(m_windowManagerLatency);
    if (target.overrides) {
        if (auto it = target.overrides->find(attribute); it != target.overrides->end() && it->second.writeError)
            return *it->second.writeError;
    }
    if (target.window) return writeWindow(*target.window, attribute, value);
    // Inner elements and the system-wide element take no writes, though a staged write error for
    // them has been answered above. From here on the target is an application, and its pointer is
    // set.
    if (element.kind != Kind::application) return AXError::attributeUnsupported;

    Application& app = *target.app;
    const bool* flag = std::get_if<bool>(&value);
    if (attribute == ax::kEnhancedUserInterface) {
        if (!app.enhancedUserInterface) return AXError::attributeUnsupported;
        if (!flag) return AXError::illegalArgument;
        app.enhancedUserInterface = *flag;
        return AXError::success;
    }
    if (attribute == ax::kFrontmost) {
        if (!flag) return AXError::illegalArgument;
        // Writing false succeeds without effect: an application gives up the front when another
        // one takes it.
        if (*flag) m_desktop.workspace().setFrontmost(app.info.pid);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

AXError SimAccessibility::writeWindow(Window& window, std::string_view attribute, const AXValue& value) {
    // The frame parts have their own methods, which check the type and the settable flags
    // themselves; the flags below take a bool and refuse any other type.
    if (attribute == ax::kFrame) return writeFrame(window, value);
    if (attribute == ax::kPosition) return writePosition(window, value);
    if (attribute == ax::kSize) return writeSize(window, value);

    const bool* flag = std::get_if<bool>(&value);
    if (attribute == ax::kMinimized) {
        if (!flag) return AXError::illegalArgument;
        m_desktop.setMinimized(window, *flag);
        return AXError::success;
    }
    if (attribute == ax::kFullScreen) {
        if (!flag) return AXError::illegalArgument;
        setFullScreen(window, *flag);
        return AXError::success;
    }
    if (attribute == ax::kMain) {
        if (!flag) return AXError::illegalArgument;
        // Becoming main also takes the focus within the application; the
        // stacking only changes through a raise.
        if (*flag) {
            if (Application* app = m_desktop.application(window.pid))
                app->focusedWindow = app->mainWindow = window.element();
        }
        // Writing false lands here too and leaves the main and focused windows as they were.
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// The size and the position the frame stands for, each taken as its own
// write would be: refused parts stay as they are.
AXError SimAccessibility::writeFrame(Window& window, const AXValue& value) {
    const Rect* r = std::get_if<Rect>(&value);
    if (!r || !finite(r->origin) || !finite(r->size)) return AXError::illegalArgument;
    // write has checked an override staged for the whole frame; this looks for one staged for a
    // single part.
    auto refused = [&](std::string_view part) {
        auto it = window.overrides.find(part);
        return it != window.overrides.end() && it->second.writeError;
    };
    // A window of fixed size that can be moved takes the position, keeps its size, and the write
    // succeeds. It fails when neither part can be taken.
    const bool size = window.sizeSettable && !refused(ax::kSize);
    const bool position = window.positionSettable && !refused(ax::kPosition);
    if (!size && !position) return AXError::attributeUnsupported;
    // The results are not looked at because the type, the finite values and the settable flags
    // have been checked above, which are the reasons these two can fail. Each part keeps its own
    // rounding, limits and settle delay.
    if (size) writeSize(window, AXValue(r->size));
    if (position) writePosition(window, AXValue(r->origin));
    return AXError::success;
}

AXError SimAccessibility::writePosition(Window& window, const AXValue& value) {
    const Point* p = std::get_if<Point>(&value);
    if (!p || !finite(*p)) return AXError::illegalArgument;
    if (!window.positionSettable) return AXError::attributeUnsupported;
    // For a window on whole pixels, (10.6, 20.4) becomes (11, 20). Rounding happens at the
    // request, before any delay.
    const Point origin = window.wholePixels ? Point{std::round(p->x), std::round(p->y)} : *p;
    if (window.positionSettleDelay > 0) {
        // Success is returned at once, while reads keep giving the old origin until the delay has
        // passed. The window is looked up again by id because it may have closed meanwhile, and a
        // pointer to it would then dangle.
        m_desktop.mainQueue().after(window.positionSettleDelay, [this, id = window.id, origin] {
            if (Window* w = m_desktop.windowById(id)) w->frame.origin = origin;
        });
    } else {
        window.frame.origin = origin;
    }
    return AXError::success;
}

AXError SimAccessibility::writeSize(Window& window, const AXValue& value) {
    const Size* s = std::get_if<Size>(&value);
    if (!s || !finite(*s)) return AXError::illegalArgument;
    if (!window.sizeSettable) return AXError::attributeUnsupported;
    // The application decides the size it takes when the request arrives.
    const Size accepted = window.acceptedSize(*s);
    if (window.sizeSettleDelay > 0) {
        // Size and position settle on separate delays, so after a frame write a reader can see the
        // new value of one beside the old value of the other.
        m_desktop.mainQueue().after(window.sizeSettleDelay, [this, id = window.id, accepted] {
            if (Window* w = m_desktop.windowById(id)) w->frame.size = accepted;
        });
    } else {
        window.frame.size = accepted;
    }
    return AXError::success;
}

// As a window manager does: the window covers its whole display and gets its
// frame back when it leaves full screen.
void SimAccessibility::setFullScreen(Window& window, bool on) {
    // Without this check, a second request for full screen would save the display's frame over the
    // one to return to.
    if (on == window.fullScreen) return;
    if (on) {
        window.frameBeforeFullScreen = window.frame;
        // With no screens there is no display frame to take, so the window keeps its own but still
        // becomes full screen.
        if (auto display = displayOf(m_desktop.screens().screens(), window.frame)) window.frame = *display;
    } else if (window.frameBeforeFullScreen) {
        // A window that was full screen without a saved frame, for instance one staged that way,
        // stays where it is when it leaves.
        window.frame = *window.frameBeforeFullScreen;
        window.frameBeforeFullScreen.reset();
    }
    window.fullScreen = on;
}

AXError SimAccessibility::isAttributeSettable(const AXElement& element, std::string_view attribute, bool& settable) {
    Target target;
    if (AXError error = begin(element, target); error != AXError::success) return error;
    if (const Window* w = target.window) {
        // The window's own flags decide here and staged write errors are not consulted, so a write
        // can still be refused after this has answered true. The frame counts as settable when
        // either part is, in line with writeFrame.
        if (attribute == ax::kPosition) settable = w->positionSettable;
        else if (attribute == ax::kSize) settable = w->sizeSettable;
        else if (attribute == ax::kFrame) settable = w->positionSettable || w->sizeSettable;
        else settable = attribute == ax::kMinimized || attribute == ax::kFullScreen || attribute == ax::kMain;
        return AXError::success;
    }
    if (element.kind == Kind::application) {
        if (attribute == ax::kEnhancedUserInterface) {
            if (!target.app->enhancedUserInterface) return AXError::attributeUnsupported;
            settable = true;
            return AXError::success;
        }
        // Unknown attributes give false with success, unlike a read or write of them, which fails
        // with attributeUnsupported.
        settable = attribute == ax::kFrontmost;
        return AXError::success;
    }
    settable = false;
    return AXError::success;
}

AXError SimAccessibility::performAction(const AXElement& element, std::string_view action) {
    const std::size_t entry = m_log.size();
    m_log.push_back({plain(element), std::string(action), std::nullopt, m_desktop.mainQueue().now(), AXError::success});
    Target target;
    AXError result = begin(element, target);
    if (result == AXError::success) {
        // As with writes, the cost is charged before a refusal is looked up.
        if (target.window) m_desktop.mainQueue().consume(target.window->writeCost);
        std::optional<AXError> refusal;
        if (target.overrides)
            if (auto it = target.overrides->find(action); it != target.overrides->end())
                refusal = it->second.writeError;
        if (refusal) {
            result = *refusal;
        } else if (target.window && action == ax::kRaise) {
            // Raising is the one action supported, and for windows alone; other actions and other
            // elements end in actionUnsupported.
            m_desktop.raise(*target.window);
        } else {
            result = AXError::actionUnsupported;
        }
    }
    m_log[entry].result = result;
    return result;
}

AXError SimAccessibility::elementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    if (!m_trusted) return AXError::apiDisabled;
    if (root.kind != Kind::systemWide && root.kind != Kind::application) return AXError::illegalArgument;
    Target rootTarget;
    if (AXError error = begin(root, rootTarget); error != AXError::success) return error;
    // The script is consulted after trust and the root have been checked, so those failures still
    // come first. It then replaces the search entirely, including the check of the application
    // that is hit.
    if (m_hitScript) {
        if (const AXError* error = std::get_if<AXError>(&*m_hitScript)) return *error;
        out = std::get<AXElement>(*m_hitScript);
        return AXError::success;
    }

    const Point point{x, y};
    Window* hit = nullptr;
    // The first match wins, so the search relies on the stacking order running from front to back.
    for (Window* w : m_desktop.stackingOrder()) {
        if (!w->onScreen || w->minimized || w->type != Window::Type::normal || !w->frame.contains(point)) continue;
        // Windows of other applications are passed over rather than blocking the search, so an
        // application root finds its own window even beneath another's.
        if (root.kind == Kind::application && w->pid != root.pid) continue;
        hit = w;
        break;
    }
    if (!hit) return AXError::noValue;
    // The question reaches the application under the point, which must answer.
    if (const Application* app = m_desktop.application(hit->pid); app && app->unresponsive) {
        // begin checked the root alone, and a system-wide root has no application. The owner of
        // the window that was hit is therefore checked here, with the timeout taken from the root.
        m_desktop.mainQueue().consume(root.messagingTimeout > 0 ? root.messagingTimeout : kDefaultMessagingTimeout);
        return AXError::cannotComplete;
    }

    // The deepest element under the point; among equals the newest, as it
    // is drawn on top.
    out = hit->element();
    // An element directly in the window has depth 1, so a button inside a group has depth 2 and
    // wins over the group. The window itself is the answer when no element contains the point.
    int bestDepth = 0;
    for (const UIElement* e : m_desktop.elementsIn(*hit)) {
        if (!e->frame.contains(point)) continue;
        int depth = 1;
        AXElement up = e->parent;
        while (up.kind == Kind::other && depth < kMaxDepth) {
            // A parent that no longer exists ends the walk, and the element keeps the depth
            // counted so far.
            const UIElement* parent = m_desktop.uiElement(up);
            if (!parent) break;
            up = parent->parent;
            ++depth;
        }
        // Equal depths replace the earlier choice, so the later one in elementsIn's order wins.
        // Each element is tested by its own frame and can be hit outside its parent's.
        if (depth >= bestDepth) {
            bestDepth = depth;
            out = e->element();
        }
    }
    return AXError::success;
}

AXError SimAccessibility::pid(const AXElement& element, std::int32_t& out) {
    // begin is not called, so this answers without trust and without waiting for an unresponsive
    // application. Handles that belong to no process are refused.
    if (element.kind == Kind::invalid || element.kind == Kind::systemWide) return AXError::illegalArgument;
    // The pid travels with the handle, so it answers even for a dead element.
    const ElementState* state = m_desktop.window(element);
    if (!state) state = m_desktop.uiElement(element);
    // A staged error applies while the element still exists; once it is gone, the pid in the
    // handle is returned.
    if (state && state->pidError) return *state->pidError;
    out = element.pid;
    return AXError::success;
}

AXError SimAccessibility::windowNumber(const AXElement& element, std::uint32_t& out) {
    Target target;
    if (AXError error = begin(element, target); error != AXError::success) return error;
    if (!target.window) return AXError::failure;
    // A staged error hides the number of a live window, and `out` is left as it was.
    if (target.window->numberError) return *target.window->numberError;
    out = target.window->number;
    return AXError::success;
}

// Names appear for refused and failed calls as well as for posted writes and drags, since the
// result is not examined. Records from before the last clearWriteLog are gone.
std::vector<std::string> SimAccessibility::writeNames(const AXElement& element) const {
    std::vector<std::string> names;
    for (const auto& record : m_log)
        if (record.element == element) names.push_back(record.name);
    return names;
}

} // namespace halvorin::sim
