// The accessibility bus and a small AT-SPI client over Qt's D-Bus module.
#include "e2e/support/AtSpi.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>
#include <poll.h>
#include <stdexcept>

namespace halvorin::e2e {

namespace {

// Every D-Bus call here blocks its thread for up to this long. application() and find() look at
// their deadline only between rounds, so an unresponsive program can hold them well past the
// timeout they were given.
constexpr int kCallTimeoutMs = 5000;
// search() starts at depth 0 and still lists children at depth 40, so a match may lie up to 41
// levels below the root. The bound also ends the recursion if a program reports a tree that loops
// back on itself.
constexpr int kMaxDepth = 40;
// AT-SPI's state bits (atspi-constants.h).
constexpr unsigned kStateChecked = 4;
constexpr unsigned kStateFocused = 12;
constexpr unsigned kStateSelected = 23;
constexpr unsigned kStateShowing = 25;

// Qt keeps connections in a process-wide table by name, and connecting under a name in use returns
// the old connection. The number gives each AtSpi names of its own, even when one process creates
// several.
std::atomic<int> g_connections{0};

// With no descriptors to watch, poll is a plain sleep; no Qt events are processed meanwhile.
void pause(int ms) { ::poll(nullptr, 0, ms); }

} // namespace

AtSpi::AtSpi(const std::string& sessionAddress) {
    const int id = ++g_connections;
    m_sessionName = QString("halvorin-e2e-session-%1").arg(id);
    QDBusConnection session = QDBusConnection::connectToBus(QString::fromStdString(sessionAddress), m_sessionName);
    QString a11yAddress;
    // The launcher may still be starting, so failed calls are repeated: 50 pauses of 100 ms make
    // about five seconds, plus whatever time the calls themselves take.
    for (int tries = 0; tries < 50 && a11yAddress.isEmpty(); ++tries) {
        auto call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            a11yAddress = reply.arguments().front().toString();
        else pause(100);
    }
    if (a11yAddress.isEmpty()) throw std::runtime_error("the accessibility bus did not start");
    m_address = a11yAddress;
    m_busName = QString("halvorin-e2e-a11y-%1").arg(id);
    // Held by pointer because QDBusConnection has no default constructor and the address is known
    // only at this point.
    m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a11yAddress, m_busName));
    if (!m_bus->isConnected()) throw std::runtime_error("cannot connect to the accessibility bus");
}

AtSpi::~AtSpi() {
    // Our handle goes before the name is disconnected: Qt closes a connection only when the last
    // QDBusConnection referring to it is gone.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(m_busName);
    QDBusConnection::disconnectFromBus(m_sessionName);
}

// A failed call gives an empty list, the same as an object without children, so a search simply
// moves on when an object vanishes under it.
std::vector<AtSpi::Node> AtSpi::children(const Node& node) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Accessible", "GetChildren");
    QDBusMessage reply = m_bus->call(call, QDBus::Block, kCallTimeoutMs);
    std::vector<Node> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    // The const matters: QDBusArgument's non-const beginStructure and endStructure are for
    // writing, the const ones for reading.
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        out.push_back({service, path.path()});
    }
    list.endArray();
    return out;
}

namespace {
// Get wraps the value in a D-Bus variant, which is unwrapped here. On failure the result is an
// invalid QVariant, whose toString() is empty, so name() cannot tell a vanished object from an
// unnamed one.
QVariant property(QDBusConnection& bus, const AtSpi::Node& node, const char* interface, const char* name) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.freedesktop.DBus.Properties", "Get");
    call << QString(interface) << QString(name);
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}
} // namespace

QString AtSpi::name(const Node& node) { return property(*m_bus, node, "org.a11y.atspi.Accessible", "Name").toString(); }

QString AtSpi::description(const Node& node) {
    return property(*m_bus, node, "org.a11y.atspi.Accessible", "Description").toString();
}

QString AtSpi::role(const Node& node) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Accessible", "GetRoleName");
    QDBusMessage reply = m_bus->call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().toString();
}

namespace {
// The state set arrives as an array of 32-bit words, lowest states first. A failed call leaves it
// empty, and hasState() then answers false for every state.
std::vector<unsigned> states(QDBusConnection& bus, const AtSpi::Node& node) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Accessible", "GetState");
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    std::vector<unsigned> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    const QVariant value = reply.arguments().front();
    // The array may come still marshalled or already as a list of variants; both forms end up as
    // the same words.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument list = value.value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            unsigned bits = 0;
            list >> bits;
            out.push_back(bits);
        }
        list.endArray();
    } else {
        for (const QVariant& v : value.toList()) out.push_back(v.toUInt());
    }
    return out;
}
bool hasState(const std::vector<unsigned>& bits, unsigned state) {
    // State 25 is bit 25 of word 0; state 32 would be bit 0 of word 1. A word the program did not
    // send counts as clear.
    const std::size_t word = state / 32;
    return word < bits.size() && (bits[word] & (1u << (state % 32)));
}
} // namespace

// Each of these four queries makes its own call, so two in a row may see the object at different
// moments.
bool AtSpi::checked(const Node& node) { return hasState(states(*m_bus, node), kStateChecked); }
bool AtSpi::showing(const Node& node) { return hasState(states(*m_bus, node), kStateShowing); }
bool AtSpi::focused(const Node& node) { return hasState(states(*m_bus, node), kStateFocused); }
bool AtSpi::selected(const Node& node) { return hasState(states(*m_bus, node), kStateSelected); }

bool AtSpi::listenFor(const QString& event) {
    auto call = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                               "org.a11y.atspi.Registry", "RegisterEvent");
    call << event;
    return m_bus->call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool AtSpi::press(const Node& node) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Action", "DoAction");
    // Actions are numbered from 0. The index must be a signed int, D-Bus type i, to match
    // DoAction's signature.
    call << 0;
    QDBusMessage reply = m_bus->call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toBool();
}

std::optional<Rect> AtSpi::extents(const Node& node) {
    auto call = QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Component", "GetExtents");
    // The u suffix makes QtDBus send D-Bus type u, which GetExtents expects.
    call << 0u; // screen coordinates
    QDBusMessage reply = m_bus->call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QDBusArgument box = reply.arguments().front().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    box.beginStructure();
    box >> x >> y >> w >> h;
    box.endStructure();
    return Rect(x, y, w, h);
}

std::optional<AtSpi::Node> AtSpi::application(const QString& name, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // The registry lists the applications that announced themselves; a
        // program whose announcement came before the registry ran is found
        // by asking every connection of the bus for its root.
        std::vector<Node> roots = children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
        auto call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ListNames");
        QDBusMessage reply = m_bus->call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            for (const QString& bus : reply.arguments().front().toStringList())
                if (bus.startsWith(':')) roots.push_back({bus, "/org/a11y/atspi/accessible/root"});
        // Registry entries come first in the list, so they win over roots found by connection
        // name. The match is by substring: "term" finds "XTerm", and an empty name would match the
        // first root.
        for (const Node& app : roots)
            if (this->name(app).contains(name, Qt::CaseInsensitive)) return app;
        pause(100);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<AtSpi::Node> AtSpi::search(const Node& node, const QString& role, const QString& name, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    for (const Node& child : children(node)) {
        // Unlike application(), this compares the whole name, case included. The name is tested
        // first, which saves the role call for objects that cannot match. The starting node itself
        // is never tested.
        if (this->name(child) == name && (role.isEmpty() || this->role(child) == role)) return child;
        if (auto found = search(child, role, name, depth + 1)) return found;
    }
    return std::nullopt;
}

std::optional<AtSpi::Node> AtSpi::find(const Node& root, const QString& role, const QString& name,
                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // Each round walks the tree afresh, so controls created meanwhile are found. Even a zero
        // timeout gets one full round.
        if (auto found = search(root, role, name, 0)) return found;
        pause(100);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

} // namespace halvorin::e2e
