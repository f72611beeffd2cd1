// Staging the simulated desktop's applications, windows, elements and misbehaving attributes.
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace halvorin::sim {

using platform::AXElement;

namespace {
// Keeps the staged applications, windows and elements, and finds them again from AXElement
// handles. Windows and elements live in maps keyed by ids from one shared counter, while m_zOrder
// lists the window ids front to back, so adding or destroying a window must change both. Elements
// hang on a window: addElement() finds the owner through the parent, and destroyWindow() takes
// them away with it. Destruction tells accessibility observers at once and workspace observers
// later, through the queue. The attribute override calls all find their target through
// overridesFor().
constexpr std::string_view kUnknownSubrole = "AXUnknown";
} // namespace

Desktop::Desktop() { platform::announceSettingsChangedOutside(*this); }

void Desktop::editSettingsByHand(const std::function<void(platform::DefaultsValue&)>& edit) {
    edit(m_settingsFile->contents);
    // The file changes at once, while the store is asked to refresh 0.1 s later on the queue, so a
    // test must let the queue reach that time for this refresh to run.
    ++m_settingsFile->version;
    m_queue->after(0.1, [this] { m_defaults.refresh(); });
}

Desktop::~Desktop() {
    // Blocks still pending may point into this desktop; a panel that
    // outlives it keeps the queue, and must not be able to run them.
    m_queue->clear();
}

std::unique_ptr<platform::Panel> Desktop::makePanel() { return std::make_unique<SimPanel>(m_queue, m_panels); }

std::unique_ptr<platform::StatusItem> Desktop::makeStatusItem() {
    auto state = std::make_shared<StatusItemState>();
    state->hasButton = m_trayAvailable;
    m_statusItems.push_back(state);
    return std::make_unique<SimStatusItem>(state);
}

Application& Desktop::addApplication(std::int32_t pid, std::string bundleIdentifier, std::string name,
                                     platform::ActivationPolicy policy) {
    // application() returns the first match for a pid, so a second entry with the same pid could
    // not be looked up.
    if (application(pid)) {
        std::fprintf(stderr, "sim::Desktop: pid %d is already running\n", static_cast<int>(pid));
        std::abort();
    }
    // Held by pointer, so the reference returned here stays valid when the vector grows; it ends
    // with removeApplication().
    auto app = std::make_unique<Application>();
    app->info.pid = pid;
    app->info.bundleIdentifier = std::move(bundleIdentifier);
    app->info.name = std::move(name);
    app->info.activationPolicy = policy;
    m_applications.push_back(std::move(app));
    return *m_applications.back();
}

Application* Desktop::application(std::int32_t pid) {
    for (auto& app : m_applications)
        if (app->info.pid == pid) return app.get();
    return nullptr;
}

std::vector<Application*> Desktop::applications() const {
    std::vector<Application*> out;
    for (const auto& app : m_applications) out.push_back(app.get());
    return out;
}

void Desktop::removeApplication(std::int32_t pid) {
    // stackingOrder() returns a fresh list of pointers, so destroyWindow() can change the maps and
    // m_zOrder during the loop. The windows go first, while the application is still registered.
    for (Window* w : stackingOrder())
        if (w->pid == pid) destroyWindow(*w);
    std::erase_if(m_applications, [pid](const auto& app) { return app->info.pid == pid; });
    if (m_workspace.frontmostPid() == pid) m_workspace.setFrontmost(std::nullopt);
}

Window& Desktop::addWindow(std::int32_t pid, const Rect& frame, std::string title, Window::Type type) {
    auto w = std::make_unique<Window>();
    w->id = m_nextElementId++;
    w->pid = pid;
    w->role = platform::ax::kRoleWindow;
    w->subrole = type == Window::Type::normal ? platform::ax::kStandardWindow : kUnknownSubrole;
    w->type = type;
    if (type == Window::Type::dock) w->layer = platform::layer::kDock;
    w->title = std::move(title);
    w->frame = frame;
    w->number = m_nextNumber++;
    Window& window = *w;
    m_windows.emplace(window.id, std::move(w));
    m_zOrder.insert(m_zOrder.begin(), window.id);
    if (Application* app = application(pid); app && type == Window::Type::normal)
        app->focusedWindow = app->mainWindow = window.element();
    return window;
}

Window* Desktop::window(const AXElement& element) {
    if (element.kind != AXElement::Kind::window) return nullptr;
    Window* w = windowById(element.id);
    return w && w->pid == element.pid ? w : nullptr;
}

Window* Desktop::windowById(std::uint64_t id) {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

Window* Desktop::windowByNumber(std::uint32_t number) {
    if (number == 0) return nullptr;
    for (auto& [id, w] : m_windows)
        if (w->number == number) return w.get();
    return nullptr;
}

std::vector<Window*> Desktop::stackingOrder() const {
    std::vector<Window*> out;
    // at() throws for an id without a window, so an id must leave m_zOrder no later than its
    // window leaves m_windows.
    for (std::uint64_t id : m_zOrder) out.push_back(m_windows.at(id).get());
    // The desktop window lies behind every layer.
    auto rank = [](const Window* w) {
        return w->type == Window::Type::desktop ? std::numeric_limits<std::int64_t>::min() : w->layer;
    };
    // Stability keeps the front-to-back order within a layer: normal windows A, B, C with layers
    // 0, 5, 0 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(), [&](const Window* a, const Window* b) { return rank(a) > rank(b); });
    return out;
}

void Desktop::raise(Window& window) {
    std::erase(m_zOrder, window.id);
    m_zOrder.insert(m_zOrder.begin(), window.id);
}

void Desktop::setMinimized(Window& window, bool minimized) {
    if (window.minimized == minimized) return;
    window.minimized = minimized;
    m_accessibility.notify(window.element(),
                           minimized ? platform::ax::kWindowMiniaturized : platform::ax::kWindowDeminiaturized);
}

void Desktop::destroyWindow(Window& window) {
    // Copied first, because `window` dangles once m_windows drops it, and the notices below still
    // need these values.
    const AXElement element = window.element();
    const std::uint64_t id = window.id;
    // ownerWindow names the window even for deeply nested elements, so one pass removes the whole
    // tree.
    std::erase_if(m_elements, [id](const auto& entry) { return entry.second->ownerWindow == id; });
    std::erase(m_zOrder, id);
    if (Application* app = application(element.pid)) {
        if (app->focusedWindow == element) app->focusedWindow.reset();
        if (app->mainWindow == element) app->mainWindow.reset();
    }
    const std::uint32_t number = window.number;
    // The window is erased before observers are told, so one that looks it up gets null.
    m_windows.erase(id);
    m_accessibility.notify(element, platform::ax::kUIElementDestroyed);
    // Later, as the X11 desktop tells of it.
    m_queue->post([this, number, pid = element.pid] {
        workspaceCenter().post(platform::notification::kWindowClosed,
                               {{"number", std::to_string(number)}, {"pid", std::to_string(pid)}});
    });
}

UIElement& Desktop::addElement(const AXElement& parent, std::string role, const Rect& frame) {
    // Ids start at 1, so 0 is free to mean that no live owner was found.
    std::uint64_t owner = 0;
    if (const Window* w = window(parent)) owner = w->id;
    else if (const UIElement* e = uiElement(parent)) owner = e->ownerWindow;
    if (owner == 0) {
        std::fputs("sim::Desktop: an element's parent must be a live window or element\n", stderr);
        std::abort();
    }
    auto e = std::make_unique<UIElement>();
    e->id = m_nextElementId++;
    e->pid = parent.pid;
    e->role = std::move(role);
    e->frame = frame;
    e->ownerWindow = owner;
    e->parent = parent;
    e->parent.messagingTimeout = 0;
    e->window = m_windows.at(owner)->element();
    UIElement& element = *e;
    m_elements.emplace(element.id, std::move(e));
    return element;
}

UIElement* Desktop::uiElement(const AXElement& element) {
    if (element.kind != AXElement::Kind::other) return nullptr;
    auto it = m_elements.find(element.id);
    return it == m_elements.end() || it->second->pid != element.pid ? nullptr : it->second.get();
}

std::vector<UIElement*> Desktop::elementsIn(const Window& window) const {
    std::vector<UIElement*> out;
    for (const auto& [id, e] : m_elements)
        if (e->ownerWindow == window.id) out.push_back(e.get());
    return out;
}

AttributeOverrides* Desktop::overridesFor(const AXElement& element) {
    switch (element.kind) {
    case AXElement::Kind::invalid: return nullptr;
    case AXElement::Kind::systemWide: return &m_systemWideOverrides;
    case AXElement::Kind::application: {
        Application* app = application(element.pid);
        return app ? &app->overrides : nullptr;
    }
    case AXElement::Kind::window: {
        Window* w = window(element);
        return w ? &w->overrides : nullptr;
    }
    case AXElement::Kind::other: {
        UIElement* e = uiElement(element);
        return e ? &e->overrides : nullptr;
    }
    }
    return nullptr;
}

namespace {
AttributeOverride& overrideOf(AttributeOverrides* overrides, std::string_view attribute) {
    if (!overrides) {
        std::fputs("sim::Desktop: attribute overrides need a live element\n", stderr);
        std::abort();
    }
    // Creates the entry on first use, so a read error, a read value and a write error for the same
    // attribute gather in one entry.
    return (*overrides)[std::string(attribute)];
}
} // namespace

void Desktop::failRead(const AXElement& element, std::string_view attribute, platform::AXError error) {
    overrideOf(overridesFor(element), attribute).readError = error;
}

void Desktop::overrideRead(const AXElement& element, std::string_view attribute, platform::AXValue value) {
    overrideOf(overridesFor(element), attribute).readValue = std::move(value);
}

void Desktop::failWrite(const AXElement& element, std::string_view attribute, platform::AXError error) {
    overrideOf(overridesFor(element), attribute).writeError = error;
}

// Records where in the frame the pointer took hold, and the size. A window at (100, 50) pressed at
// (130, 60) has a grab of (30, 10); moving the pointer to (200, 100) then puts the window at (170,
// 90).
void Desktop::beginDesktopDrag(Window& window, Point pointer) {
    window.desktopDrag = Window::DesktopDrag{{pointer.x - window.frame.minX(), pointer.y - window.frame.minY()},
                                             window.frame.size};
}

void Desktop::followDesktopDrag(Window& window, Point pointer) {
    if (!window.desktopDrag) return;
    const auto& drag = *window.desktopDrag;
    // The size is the one from the start of the drag, so a resize made meanwhile is overwritten by
    // the next motion.
    window.frame = Rect(pointer.x - drag.grab.x, pointer.y - drag.grab.y, drag.size.width, drag.size.height);
}

Point Desktop::pointerAX() {
    auto screens = m_screens.screens();
    // The mouse location's y counts up from the bottom of the first screen and is flipped here: on
    // a screen 1080 high, y 1000 becomes 80. With no screens the height is 0 and y is merely
    // negated.
    const double h = screens.empty() ? 0 : screens.front().frame.height();
    const Point p = m_input.mouseLocation();
    return {p.x, h - p.y};
}

} // namespace halvorin::sim
