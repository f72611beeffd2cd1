// One running instance per user: the first launch listens on a local socket
// that only this user can reach; later launches hand their URL to it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace halvorin {

class SingleInstance {
public:
    // The longest request line, "url " and the newline included.
    static constexpr std::size_t kMaxLineBytes = 4096;
    // A peer that has not sent its line by then is cut off.
    static constexpr int kPeerTimeoutMs = 5000;
    // Connections served at once; more are closed at once.
    static constexpr int kMaxConnections = 16;

    // $XDG_RUNTIME_DIR/halvorin when that variable holds an absolute path,
    // else /tmp/halvorin-<uid>.
    static std::filesystem::path defaultSocketDir();

    explicit SingleInstance(std::filesystem::path socketDir = defaultSocketDir());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Creates the socket folder (0700) or checks the one there: it must be a
    // real folder of ours that no one else may enter. Then takes the
    // instance lock and listens; a socket left by an instance that died is
    // removed and taken over. False when another instance is running, or
    // when the folder is refused or the socket cannot be made (error() then
    // says why). Needs a QCoreApplication.
    bool tryBecomePrimary();
    bool isPrimary() const;
    // Empty unless tryBecomePrimary() failed for a reason other than another
    // instance running.
    const std::string& error() const { return m_error; }
    std::filesystem::path socketPath() const { return m_dir / "instance.sock"; }
    // Stops listening and removes the socket; the lock goes with it.
    void close();

    // Hands `url` to the running instance: its answer ("ok") without the
    // newline, or nothing when no instance answered within `timeoutMs`, the
    // folder is not safe, or `url` cannot be sent (too long, not UTF-8,
    // control characters). Blocking, plain sockets: safe from any thread and
    // before any Qt application object exists.
    static std::optional<std::string> sendToPrimary(const std::string& url, int timeoutMs,
                                                    const std::filesystem::path& socketDir = defaultSocketDir());

    // True when the peer of the connected local socket `fd` runs as our user.
    static bool peerIsUs(int fd);
    // The URL of a request line (without its newline), or nothing when the
    // line is not "url <text>" with valid UTF-8 text free of control characters.
    static std::optional<std::string> parseRequest(std::string_view line);

    // Called on the main thread with each URL handed over.
    std::function<void(std::string)> onUrl;

private:
    void accept();
    void serve(QLocalSocket* socket);

    std::filesystem::path m_dir;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    int m_connections = 0;
    std::string m_error;
};

} // namespace halvorin
