// Reading and moving other applications' windows through Accessibility.
#include "engine/AXWindow.h"

#include "core/Geometry.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace halvorin {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace ax = platform::ax;

namespace {

// Reads, moves and lists the windows of other applications through the platform's accessibility
// calls, turning failed reads into empty optionals, false, empty lists or null handles. Frame,
// position, size and drag writes first raise a serial number kept per element in one map shared by
// all handles. setFrameVerified remembers that number and makes its delayed correction only if it
// has not changed. The lookups focused, at, windows and allVisible wrap what they find through
// make, so every handle carries the short messaging timeout.
template <class T>
std::optional<T> read(const AXElement& element, std::string_view attribute) {
    AXValue value;
    if (platform::accessibility().copyAttributeValue(element, attribute, value) != AXError::success)
        return std::nullopt;
    if (const T* v = std::get_if<T>(&value)) return *v;
    return std::nullopt;
}

// Serial numbers of the frame writes made to each window, so that a delayed
// correction can tell whether anything moved the window since.
using ElementKey = std::tuple<int, std::int32_t, std::uint64_t>;
// Built on first use and shared by all handles, so two AXWindow objects made for the same element
// see each other's writes.
std::map<ElementKey, std::uint64_t>& writeSerials() {
    static std::map<ElementKey, std::uint64_t> serials;
    return serials;
}
// Keyed by the element's own values rather than the handle's address, because focused, at and
// windows make a new handle at every call.
ElementKey keyOf(const AXElement& e) { return {static_cast<int>(e.kind), e.pid, e.id}; }

constexpr double kVerifyTolerance = 2;
constexpr double kCorrectionDelay = 0.08;
// The number of steps at() may climb from the element under the point towards its window.
constexpr int kParentBudget = 24;

} // namespace

AXWindow::AXWindow(AXElement element, std::int32_t pid) : m_element(element), m_pid(pid) {
    platform::Accessibility::setMessagingTimeout(m_element, kMessagingTimeout);
}

// The constructor is private, so every handle starts out owned by a shared pointer, which
// setFrameVerified needs for shared_from_this.
AXWindowRef AXWindow::make(AXElement element, std::int32_t pid) { return AXWindowRef(new AXWindow(element, pid)); }

std::optional<Point> AXWindow::position() const { return read<Point>(m_element, ax::kPosition); }
std::optional<Size> AXWindow::size() const { return read<Size>(m_element, ax::kSize); }
std::optional<std::string> AXWindow::subrole() const { return read<std::string>(m_element, ax::kSubrole); }
// A failed read counts as not minimized, so the filters below keep such a window rather than drop
// it.
bool AXWindow::isMinimized() const { return read<bool>(m_element, ax::kMinimized).value_or(false); }
bool AXWindow::isFullScreen() const { return read<bool>(m_element, ax::kFullScreen).value_or(false); }

// The size is not asked for once the position has failed, which spares a second wait on an
// application that does not answer.
std::optional<Rect> AXWindow::readFrame() const {
    auto p = position();
    if (!p) return std::nullopt;
    auto s = size();
    if (!s) return std::nullopt;
    return Rect(*p, *s);
}

std::optional<std::uint32_t> AXWindow::windowNumber() const {
    std::uint32_t number = 0;
    if (platform::accessibility().windowNumber(m_element, number) != AXError::success || number == 0)
        return std::nullopt;
    return number;
}

// A missing entry starts at 0, so the first write makes it 1; writeSerial reports 0 for an
// unwritten element without adding one.
void AXWindow::bumpWriteSerial() const { ++writeSerials()[keyOf(m_element)]; }

std::uint64_t AXWindow::writeSerial() const {
    auto& serials = writeSerials();
    auto it = serials.find(keyOf(m_element));
    return it == serials.end() ? 0 : it->second;
}

namespace {
// Whether a frame write failed only because the desktop has no such attribute.
bool unsupported(AXError e) { return e == AXError::attributeUnsupported || e == AXError::notImplemented; }
} // namespace

void AXWindow::setFrame(const Rect& frame) const {
    auto& ax = platform::accessibility();
    // The application element keeps the system's default timeout here.
    AXElement app = ax.application(m_pid);
    // An unreadable attribute counts as off, so the setting is neither touched here nor switched
    // on at the end.
    bool enhanced = read<bool>(app, ax::kEnhancedUserInterface).value_or(false);
    if (enhanced) ax.setAttributeValue(app, ax::kEnhancedUserInterface, AXValue(false));
    bumpWriteSerial();
    // Only a missing attribute leads to the three separate writes; any other error, such as a
    // timeout, ends the attempt here.
    if (unsupported(ax.setAttributeValue(m_element, ax::kFrame, AXValue(frame)))) {
        // Size first so the position is not clamped by the old size at a
        // screen edge, then size again in case the position change limited it.
        ax.setAttributeValue(m_element, ax::kSize, AXValue(frame.size));
        ax.setAttributeValue(m_element, ax::kPosition, AXValue(frame.origin));
        ax.setAttributeValue(m_element, ax::kSize, AXValue(frame.size));
    }
    // Restored only after the last write, so that the whole change happens with the setting off.
    if (enhanced) ax.setAttributeValue(app, ax::kEnhancedUserInterface, AXValue(true));
}

bool AXWindow::setFrameDuringDrag(const Rect& frame) const {
    bumpWriteSerial();
    // Only cannotComplete means the drag is lost; any other error still returns true.
    return platform::accessibility().setFrameDuringDrag(m_element, frame) != platform::AXError::cannotComplete;
}

bool AXWindow::resumeDesktopDrag(const Rect& handedOver, Point grab) const {
    bumpWriteSerial();
    return platform::accessibility().resumeDesktopDrag(m_element, handedOver, grab) !=
           platform::AXError::cannotComplete;
}

bool AXWindow::beginDesktopDrag() const {
    // Stricter than the two drag writes above: any error counts as a refusal. No frame is written,
    // so the serial stays as it is.
    return platform::accessibility().beginDesktopDrag(m_element) == platform::AXError::success;
}

void AXWindow::step(const Rect& frame, bool resize) const {
    auto& ax = platform::accessibility();
    // Each step counts as a write, so an animation also cancels a correction still pending from an
    // earlier setFrameVerified.
    bumpWriteSerial();
    // A pure move posts the position alone and leaves the window's size untouched.
    if (!resize) {
        ax.postAttributeValue(m_element, ax::kPosition, AXValue(frame.origin));
        return;
    }
    if (unsupported(ax.postAttributeValue(m_element, ax::kFrame, AXValue(frame)))) {
        ax.postAttributeValue(m_element, ax::kPosition, AXValue(frame.origin));
        ax.postAttributeValue(m_element, ax::kSize, AXValue(frame.size));
    }
}

void AXWindow::setFrameVerified(const Rect& frame) const {
    setFrame(frame);
    auto landed = readFrame();
    // No correction is scheduled when the window already landed or cannot be read.
    if (!landed || Geometry::approxEqual(*landed, frame, kVerifyTolerance)) return;
    // Taken after setFrame has raised it: if that write made it 5, the correction runs only while
    // it is still 5. Read before setFrame, it would be 4 and never match.
    std::uint64_t serial = writeSerial();
    // The strong reference keeps the handle alive until the delayed call; the cast is needed
    // because shared_from_this in a const method yields a pointer to const.
    auto self = std::const_pointer_cast<AXWindow>(shared_from_this());
    platform::mainQueue().after(kCorrectionDelay, [self, frame, serial] {
        // Something placed the window since (a landing correction, a new
        // move): that newer placement wins over this old request.
        if (self->writeSerial() != serial) return;
        auto now = self->readFrame();
        // Measured again because the window may have arrived during the delay. Plain setFrame is
        // used, so one correction never schedules another.
        if (now && !Geometry::approxEqual(*now, frame, kVerifyTolerance)) self->setFrame(frame);
    });
}

void AXWindow::setPosition(Point origin) const {
    bumpWriteSerial();
    platform::accessibility().setAttributeValue(m_element, ax::kPosition, AXValue(origin));
}

void AXWindow::setSize(Size size) const {
    bumpWriteSerial();
    platform::accessibility().setAttributeValue(m_element, ax::kSize, AXValue(size));
}

void AXWindow::bringToFront() const {
    auto& ax = platform::accessibility();
    AXElement app = ax.application(m_pid);
    // The application comes forward first, then this window is made its main one and raised among
    // its windows.
    ax.setAttributeValue(app, ax::kFrontmost, AXValue(true));
    ax.setAttributeValue(m_element, ax::kMain, AXValue(true));
    ax.performAction(m_element, ax::kRaise);
}

AXWindowRef AXWindow::focused() {
    auto& ax = platform::accessibility();
    // The candidates' subrole and state are read once each.
    platform::HeldReads held(ax);
    auto front = platform::workspace().frontmostApplication();
    if (!front) return nullptr;
    AXElement app = ax.application(front->pid);
    platform::Accessibility::setMessagingTimeout(app, kMessagingTimeout);
    AXWindowRef fallback;
    // With a dialog focused over a standard main window, the first pass only stores the dialog as
    // the fallback and the second returns the main window.
    for (auto attribute : {ax::kFocusedWindow, ax::kMainWindow}) {
        auto element = read<AXElement>(app, attribute);
        if (!element) continue;
        auto window = make(*element, front->pid);
        if (window->subrole() == ax::kStandardWindow && !window->isMinimized()) return window;
        if (!fallback) fallback = window;
    }
    for (const auto& window : windows(*front))
        if (window->subrole() == ax::kStandardWindow && !window->isMinimized()) return window;
    // Null when neither attribute gave an element and no listed window qualified.
    return fallback;
}

AXWindowRef AXWindow::at(Point p) {
    auto& ax = platform::accessibility();
    AXElement system = ax.systemWide();
    platform::Accessibility::setMessagingTimeout(system, kMessagingTimeout);
    AXElement element;
    if (ax.elementAtPosition(system, static_cast<float>(p.x), static_cast<float>(p.y), element) != AXError::success ||
        !element.isValid())
        return nullptr;
    // The search is system-wide, so the owning process is not known beforehand and has to be asked
    // of the element found.
    auto wrap = [&](const AXElement& e) -> AXWindowRef {
        std::int32_t pid = 0;
        if (ax.pid(e, pid) != AXError::success) return nullptr;
        return make(e, pid);
    };
    // The element itself is tested first, then its window attribute, and only then does the search
    // move to its parent. Steps 0 to 24 examine at most 25 elements, which also ends the walk if
    // the parents form a loop.
    for (int step = 0;; ++step) {
        if (read<std::string>(element, ax::kRole) == ax::kRoleWindow) return wrap(element);
        if (auto window = read<AXElement>(element, ax::kWindow)) return wrap(*window);
        auto parent = read<AXElement>(element, ax::kParent);
        if (!parent || step >= kParentBudget) return nullptr;
        element = *parent;
    }
}

std::vector<AXWindowRef> AXWindow::windows(const platform::RunningApplication& app) {
    AXElement appElement = platform::accessibility().application(app.pid);
    platform::Accessibility::setMessagingTimeout(appElement, kMessagingTimeout);
    auto elements = read<std::vector<AXElement>>(appElement, ax::kWindows);
    std::vector<AXWindowRef> out;
    if (!elements) return out;
    out.reserve(elements->size());
    for (const auto& e : *elements) out.push_back(make(e, app.pid));
    return out;
}

std::vector<AXWindowRef> AXWindow::allVisible() {
    // One picture of the desktop: what every application's windows are
    // made of is read once for all of them.
    platform::HeldReads held(platform::accessibility());
    // A failed listing becomes an empty one; no process then counts as on screen and the result is
    // empty.
    auto list = platform::windowServer().onScreenWindows().value_or(std::vector<platform::WindowInfo>{});
    std::unordered_map<std::int64_t, std::size_t> order;
    std::set<std::int64_t> onScreenPids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        if (entry.layer != platform::layer::kNormal) continue; // also skips a missing layer
        // The index is the window's place in the server's list and serves as the sort key below.
        if (entry.number) order[*entry.number] = i;
        if (entry.ownerPid) onScreenPids.insert(*entry.ownerPid);
    }
    std::int32_t own = platform::workspace().ownPid();
    std::vector<std::pair<AXWindowRef, std::size_t>> found;
    for (const auto& app : platform::workspace().runningApplications()) {
        if (app.activationPolicy != platform::ActivationPolicy::regular || app.hidden) continue;
        // Applications without a normal-layer window on screen are skipped before any
        // accessibility call is made to them.
        if (!onScreenPids.count(app.pid) || app.pid == own) continue;
        for (auto& window : windows(app)) {
            if (window->subrole() != ax::kStandardWindow || window->isMinimized() || window->isFullScreen()) continue;
            auto number = window->windowNumber();
            if (!number) continue;
            auto it = order.find(*number);
            // The window server does not list this window at the normal layer, so it is not
            // visible now.
            if (it == order.end()) continue;
            found.emplace_back(std::move(window), it->second);
        }
    }
    // Windows were gathered application by application; sorting by index interleaves them again.
    // Indexes 0 and 3 from one application and 1 from another come out as 0, 1, 3.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<AXWindowRef> out;
    out.reserve(found.size());
    for (auto& [window, index] : found) out.push_back(std::move(window));
    return out;
}

} // namespace halvorin
