// The desktop's accessibility bus for one test: at-spi2-core's bus launcher,
// started by the test desktop's session bus when first asked for, and a
// client that finds a program's controls by role and name and presses them,
// as a screen reader would.
#pragma once

#include "core/Rect.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::e2e {

// Programs see the bus once this is set in their environment: Qt's bridge
// then starts without a screen reader asking for it.
inline constexpr const char* kQtAccessibilityOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

class AtSpi {
public:
    // One accessible object: the bus name that serves it and its path.
    struct Node {
        QString service;
        QString path;
    };

    // Asks the session bus at `sessionAddress` for the accessibility bus
    // (which starts its launcher) and connects to it; throws
    // std::runtime_error when it does not come up.
    explicit AtSpi(const std::string& sessionAddress);
    ~AtSpi();
    AtSpi(const AtSpi&) = delete;
    AtSpi& operator=(const AtSpi&) = delete;

    // The registered application whose name contains `name` (any case).
    std::optional<Node> application(const QString& name, std::chrono::milliseconds timeout);
    // The first object under `root`, depth first, with this role name
    // ("check box", "page tab", "push button"; empty: any) and accessible
    // name.
    std::optional<Node> find(const Node& root, const QString& role, const QString& name,
                             std::chrono::milliseconds timeout);

    QString name(const Node& node);
    QString role(const Node& node);
    QString description(const Node& node);
    bool checked(const Node& node);
    bool showing(const Node& node);
    bool focused(const Node& node);
    bool selected(const Node& node);
    // Runs the object's first action (press, toggle); true when it was run.
    bool press(const Node& node);
    // Where it is on the screen, in root pixels.
    std::optional<Rect> extents(const Node& node);
    std::vector<Node> children(const Node& node);

    // Asks the registry for events of this kind ("focus:",
    // "object:state-changed:"): programs send only the events some client
    // listens for. True when the registry took it.
    bool listenFor(const QString& event);
    // The accessibility bus's address, for a monitor of its events.
    const QString& address() const { return m_address; }

private:
    std::optional<Node> search(const Node& node, const QString& role, const QString& name, int depth);

    QString m_sessionName;
    QString m_busName;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace halvorin::e2e
