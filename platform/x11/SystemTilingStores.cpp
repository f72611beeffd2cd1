// The window managers' own edge-tiling switches in their settings stores.
#include "platform/x11/SystemTilingStores.h"

// GIO before Qt: Qt's "signals" keyword would break GIO's headers.
#include <gio/gio.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace halvorin::x11 {

namespace {

// A blocking call on the session bus gives up after this long, so a hung
// settings service costs the menu a moment, not the program.
constexpr int kBusTimeoutMs = 3000;
// Limits each tool run, not a whole read or write: writeOff() in KWinStore runs one process per
// key, so two hung runs cost about six seconds before its bus call.
constexpr int kToolTimeoutMs = 3000;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// GSettings aborts on a schema or key that is not installed: look first.
class GSettingsStore final : public TilingStore {
public:
    GSettingsStore(std::string schema, std::string key) : m_schema(std::move(schema)), m_key(std::move(key)) {}
    ~GSettingsStore() override {
        if (m_settings) g_object_unref(m_settings);
    }
    GSettingsStore(const GSettingsStore&) = delete;
    GSettingsStore& operator=(const GSettingsStore&) = delete;

    bool reachable() override { return settings() != nullptr; }
    std::optional<bool> read() override {
        if (!settings()) return std::nullopt;
        return g_settings_get_boolean(m_settings, m_key.c_str()) != FALSE;
    }
    // Does nothing when the key cannot be used. A refused write is not reported either; read()
    // shows what the store holds afterwards.
    void writeOff() override {
        if (!settings()) return;
        g_settings_set_boolean(m_settings, m_key.c_str(), FALSE);
        // The set may only be queued for the settings backend. This blocks until it is written, so
        // it is not lost if the program exits soon after.
        g_settings_sync();
    }

private:
    // Looks the key up on first use and keeps the outcome, failure included: a schema installed
    // later is not noticed by this object. Every public method goes through here, so no GSettings
    // call is made for a key that has not been checked.
    GSettings* settings() {
        if (m_settings || m_looked) return m_settings;
        m_looked = true;
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source) return nullptr;
        // TRUE also searches the parent sources, so a schema found only in a system-wide directory
        // counts.
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, m_schema.c_str(), TRUE);
        if (!schema) return nullptr;
        // The has_key test must come first, because get_key aborts on a missing key just as
        // g_settings_new does on a missing schema.
        GSettingsSchemaKey* key = g_settings_schema_has_key(schema, m_key.c_str())
                                      ? g_settings_schema_get_key(schema, m_key.c_str())
                                      : nullptr;
        if (key) {
            const GVariantType* type = g_settings_schema_key_get_value_type(key);
            // A key of another type leaves the store unreachable, since the boolean getter and
            // setter are valid only for boolean keys. `type` belongs to `key`, so it has to be
            // used before the key is released.
            if (g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN)) m_settings = g_settings_new(m_schema.c_str());
            g_settings_schema_key_unref(key);
        }
        g_settings_schema_unref(schema);
        return m_settings;
    }

    std::string m_schema;
    std::string m_key;
    // An owned reference, released in the destructor; null until a lookup succeeds.
    GSettings* m_settings = nullptr;
    bool m_looked = false;
};

constexpr const char* kXfconfService = "org.xfce.Xfconf";
constexpr const char* kXfconfPath = "/org/xfce/Xfconf";
constexpr const char* kXfconfInterface = "org.xfce.Xfconf";

// xfconfd starts on the first call (D-Bus activation) and keeps the value in
// $XDG_CONFIG_HOME/xfce4/xfconf; xfwm4 follows changes at once.
class XfconfStore final : public TilingStore {
public:
    XfconfStore(const std::string& channel, const std::string& property)
        : m_channel(QString::fromStdString(channel)), m_property(QString::fromStdString(property)) {}

    // True when the service is running or the bus could start it. Asking the bus about names does
    // not start the service, unlike a call to it.
    bool reachable() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        QDBusConnectionInterface* names = bus.interface();
        if (names->isServiceRegistered(QString::fromLatin1(kXfconfService)).value()) return true;
        const QDBusReply<QStringList> activatable = names->activatableServiceNames();
        return activatable.isValid() && activatable.value().contains(QString::fromLatin1(kXfconfService));
    }
    std::optional<bool> read() override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kXfconfService), QString::fromLatin1(kXfconfPath),
            QString::fromLatin1(kXfconfInterface), QStringLiteral("GetProperty"));
        call << m_channel << m_property;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
        // An error reply, which also covers a timeout, means the value is unknown, not that tiling
        // is off.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        QVariant value = reply.arguments().front();
        // The value arrives wrapped in a D-Bus variant. Left wrapped, it would fail the type test
        // below.
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        // Checked before toBool(), which would also turn numbers and strings into an answer.
        if (value.typeId() != QMetaType::Bool) return std::nullopt;
        return value.toBool();
    }
    void writeOff() override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kXfconfService), QString::fromLatin1(kXfconfPath),
            QString::fromLatin1(kXfconfInterface), QStringLiteral("SetProperty"));
        // The value is wrapped in a variant so that the call carries two strings and a variant; a
        // plain bool would give the message a different signature.
        call << m_channel << m_property << QVariant::fromValue(QDBusVariant(false));
        QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    }

private:
    QString m_channel;
    QString m_property;
};

// KWin keeps its switches in kwinrc, which its own tool rewrites safely; the
// program is run with an argument list, never through a shell. Dragging to
// the top maximises and to the sides tiles: both count.
class KWinStore final : public TilingStore {
public:
    // Both tools are needed: read() runs one and writeOff() the other.
    bool reachable() override { return !tool("kwriteconfig").isEmpty() && !tool("kreadconfig").isEmpty(); }
    // On when at least one key is on: tiling "false" with maximising "true" reads as true. A key
    // missing from the file prints the default given here, "true", so an untouched configuration
    // counts as on.
    std::optional<bool> read() override {
        bool any = false;
        for (const char* key : kKeys) {
            QProcess reader;
            reader.start(tool("kreadconfig"),
                         {QStringLiteral("--file"), QStringLiteral("kwinrc"), QStringLiteral("--group"),
                          QStringLiteral("Windows"), QStringLiteral("--key"), QString::fromLatin1(key),
                          QStringLiteral("--default"), QStringLiteral("true")});
            // One failed run makes the whole answer unknown, even if an earlier key was already
            // found on.
            if (!reader.waitForFinished(kToolTimeoutMs) || reader.exitCode() != 0) return std::nullopt;
            // The tool ends its output with a newline, hence the trim. Whatever is not exactly
            // "false" counts as on.
            any = any || QString::fromUtf8(reader.readAllStandardOutput()).trimmed() != QStringLiteral("false");
        }
        return any;
    }
    void writeOff() override {
        for (const char* key : kKeys) {
            QProcess writer;
            writer.start(tool("kwriteconfig"),
                         {QStringLiteral("--file"), QStringLiteral("kwinrc"), QStringLiteral("--group"),
                          QStringLiteral("Windows"), QStringLiteral("--key"), QString::fromLatin1(key),
                          QStringLiteral("--type"), QStringLiteral("bool"), QStringLiteral("false")});
            // Waiting keeps the order: the file has to be written before KWin is asked to read it
            // again. It also lets the tool finish, since destroying a QProcess kills a process
            // that is still running.
            writer.waitForFinished(kToolTimeoutMs);
        }
        // A running KWin reads kwinrc again when asked to; without one on
        // the bus the file is read at its next start.
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"),
                                                           QStringLiteral("org.kde.KWin"),
                                                           QStringLiteral("reconfigure"));
        QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    }

private:
    // read() and writeOff() go through the same list, so a key added here is both checked and
    // switched off.
    static constexpr const char* kKeys[] = {"ElectricBorderTiling", "ElectricBorderMaximize"};
    // The newer tool first.
    static QString tool(const char* base) {
        // Tries kwriteconfig6, then kwriteconfig5. With neither installed the result is empty, and
        // a process started from it fails, which read() reports as unknown.
        for (const char* version : {"6", "5"}) {
            QString found = QStandardPaths::findExecutable(QString::fromLatin1(base) + QString::fromLatin1(version));
            if (!found.isEmpty()) return found;
        }
        return {};
    }
};

} // namespace

// Creating a store looks nothing up; the first call to one of its methods does, so these factories
// are cheap even where the desktop is absent.
std::unique_ptr<TilingStore> gsettingsTilingStore(std::string schema, std::string key) {
    return std::make_unique<GSettingsStore>(std::move(schema), std::move(key));
}
std::unique_ptr<TilingStore> xfconfTilingStore(const std::string& channel, const std::string& property) {
    return std::make_unique<XfconfStore>(channel, property);
}
std::unique_ptr<TilingStore> kwinTilingStore() { return std::make_unique<KWinStore>(); }

// Matches the whole name, ignoring ASCII case: "GNOME Shell" becomes "gnome shell" and is found,
// while a name with anything added is not. A result says only which store belongs to the window
// manager; whether it can be used is for reachable() to tell.
std::optional<TilingStoreInfo> tilingStoreFor(const std::string& wmName) {
    const std::string name = lower(wmName);
    if (name == "xfwm4")
        return TilingStoreInfo{xfconfTilingStore("xfwm4", "/general/tile_on_move"),
                               "Window Manager Tweaks › Accessibility"};
    if (name == "gnome shell" || name == "mutter")
        return TilingStoreInfo{gsettingsTilingStore("org.gnome.mutter", "edge-tiling"), "Settings › Multitasking"};
    if (name == "metacity") return TilingStoreInfo{gsettingsTilingStore("org.gnome.metacity", "edge-tiling"), ""};
    if (name == "marco") return TilingStoreInfo{gsettingsTilingStore("org.mate.Marco.general", "allow-tiling"), ""};
    if (name == "kwin")
        return TilingStoreInfo{kwinTilingStore(), "System Settings › Workspace Behavior › Screen Edges"};
    return std::nullopt;
}

} // namespace halvorin::x11
