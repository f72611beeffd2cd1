// One running instance per user: the first launch listens on a local socket
// that only this user can reach; later launches hand their URL to it.
#pragma once

#include "core/CommandUrl.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace halvorin {

// How the listening side of the single-instance socket treats its peers.
struct SingleInstanceLimits {
    // A peer that has not sent its whole line by then is cut off.
    int peerTimeoutMs = 2000;
    // Connections read at once; later ones wait in the listen queue until a
    // place is free, so a burst is served in turn, not refused.
    int maxConnections = 128;
};

class SingleInstance {
public:
    // The longest request line, "url " and the newline included.
    static constexpr std::size_t kMaxLineBytes = 4096;

    using Limits = SingleInstanceLimits;

    // $XDG_RUNTIME_DIR/halvorin when that variable holds an absolute path;
    // else a folder in this user's own cache ($XDG_CACHE_HOME, or
    // ~/.cache), never a name in a folder that other users may write to.
    static std::filesystem::path defaultSocketDir();

    explicit SingleInstance(std::filesystem::path socketDir = defaultSocketDir(), Limits limits = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Creates the socket folder (0700, with any missing parents) or checks
    // the one there: it must be a real folder of ours that no one else may
    // enter. Then takes the instance lock and listens on a thread of its
    // own, so that a request is answered at once even while the main thread
    // is busy; a socket left by an instance that died is removed and taken
    // over. False when another instance is running, or when the folder is
    // refused or the socket cannot be made (error() then says why). The URLs
    // reach onUrl on the thread of a running Qt event loop that called this.
    bool tryBecomePrimary();
    bool isPrimary() const;
    // Empty unless tryBecomePrimary() failed for a reason other than another
    // instance running.
    const std::string& error() const { return m_error; }
    std::filesystem::path socketPath() const { return m_dir / "instance.sock"; }
    // Stops listening and removes the socket; the lock goes with it. URLs
    // received but not yet handed to onUrl are dropped.
    void close();

    // What became of a hand-over.
    enum class Delivery {
        delivered,   // the running instance confirmed receipt
        noInstance,  // nothing listens; nothing was sent, so trying again is safe
        unsendable,  // the URL itself cannot be sent; message() says why
        refused,     // the folder or the peer is not safe, or the peer answered otherwise
        unconfirmed, // sent, but no confirmation came: it may have arrived, so never send it again
    };
    struct HandOver {
        Delivery delivery = Delivery::noInstance;
        // Empty when delivered and carried out; otherwise one sentence for
        // the user.
        std::string message;
        // Delivered: what the running instance said of the command, when
        // the sender waited for that (0 when it did not say in time).
        int status = 0;
    };

    // Why `url` cannot be handed over (too long, not UTF-8, control
    // characters), or nothing when it can.
    static std::optional<std::string> problemWith(std::string_view url);
    // Hands `url` to the running instance and waits for its confirmation.
    // Connecting gives up after `connectTimeoutMs`, waiting for the answer
    // after `answerTimeoutMs`. Once receipt is confirmed, waits up to
    // `outcomeTimeoutMs` more for what became of the command (its status
    // and message); a command still waiting for its turn then counts as
    // carried out. The URL is sent at most once. Blocking, plain sockets:
    // safe from any thread and before any Qt application exists.
    static HandOver sendToPrimary(const std::string& url, int connectTimeoutMs, int answerTimeoutMs,
                                  const std::filesystem::path& socketDir = defaultSocketDir(),
                                  int outcomeTimeoutMs = 0);

    // True when the peer of the connected local socket `fd` runs as our user.
    static bool peerIsUs(int fd);
    // The URL of a request line (without its newline), or nothing when the
    // line is not "url <text>" with valid UTF-8 text free of control characters.
    static std::optional<std::string> parseRequest(std::string_view line);

    // `handler` is called on the main thread with each URL handed over, in
    // the order of receipt, each after the one before has returned. URLs
    // received while there is no handler are held, and the first ones given
    // to a new handler, here and now.
    void setUrlHandler(std::function<void(std::string)> handler);
    // The same, with a handler that says what became of each command: its
    // outcome goes back to the launch that handed the URL over.
    void setCommandHandler(std::function<CommandOutcome(std::string)> handler);

private:
    class Listener;
    // A delivered hand-over from the outcome line the instance sent back.
    static HandOver outcomeFrom(std::string_view answer);
    // The connection a URL came on, kept open to send its outcome back.
    struct Requester;
    struct Received {
        std::string url;
        std::shared_ptr<Requester> requester;
    };
    void received(Received request);
    void handle(Received request);

    std::function<CommandOutcome(std::string)> m_onUrl;
    std::vector<Received> m_held;

    std::filesystem::path m_dir;
    Limits m_limits;
    std::unique_ptr<Listener> m_listener;
    // Lives on the main thread; URLs are queued to it. Deleting it drops
    // what is still queued.
    QObject* m_receiver = nullptr;
    platform::UniqueFd m_lockFd;
    std::string m_error;
};

} // namespace halvorin
