// The single-instance socket: a safe folder, an instance lock, a listening
// thread that confirms one URL line per connection at once and queues it to
// the main thread, and the sending side.
#include "app/SingleInstance.h"

#include "core/Utf8.h"
#include "platform/PrivateFolder.h"
#include "platform/UniqueFd.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorin {

namespace fs = std::filesystem;
using platform::UniqueFd;

namespace {

constexpr std::string_view kPrefix = "url ";
constexpr std::size_t kMaxReplyBytes = 64;

std::string errnoText(int err) { return std::strerror(err); }

// The socket folder must be a real folder of ours that no one else may
// enter: the socket inside is then reachable by no other user, whatever its
// own mode.
std::optional<std::string> checkFolder(const fs::path& dir, bool create) {
    const platform::PrivateFolder folder{dir, 1, true, "the socket folder"};
    return create ? platform::makePrivateFolder(folder) : platform::checkPrivateFolder(folder);
}

bool fillAddress(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, msLeft(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A connected socket to `path`, or none. Non-blocking.
UniqueFd connectTo(const fs::path& path, Clock::time_point deadline) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return {};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return {};
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    // A full listen queue answers EAGAIN on local sockets; wait and retry.
    while (errno == EAGAIN || errno == EINTR || errno == EINPROGRESS) {
        if (errno == EINPROGRESS) {
            if (!waitFor(fd.get(), POLLOUT, deadline)) break;
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
            break;
        }
        if (msLeft(deadline) == 0) break;
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10); // a listen queue drains in milliseconds
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    }
    return {};
}

// Why `text` has no place in a request line, or nothing.
std::optional<std::string> problemWithText(std::string_view text) {
    if (text.empty()) return "it is empty";
    if (!utf8::isValid(text)) return "it is not valid UTF-8 text";
    // Control characters (C0, DEL, C1) have no place in a URL, and the URL
    // is written to the log, where they could drive the terminal.
    if (!utf8::isSafeText(text)) return "it holds a control character (a line break, a tab, an escape or the like)";
    return std::nullopt;
}

// "2 s", "0.5 s".
std::string secondsText(int ms) {
    ms = std::max(0, ms);
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000) text += "." + std::to_string(ms % 1000 / 100);
    return text + " s";
}

bool sendAll(int fd, std::string_view data, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// One line of the answer (without its newline), or how the answer ended.
struct Answer {
    enum Ending { complete, closed, timedOut, tooLong } ending = closed;
    std::string text;
};

Answer nextLine(int fd, std::string& buffer, Clock::time_point deadline) {
    char chunk[kMaxReplyBytes];
    for (;;) {
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            Answer answer{Answer::complete, buffer.substr(0, nl)};
            buffer.erase(0, nl + 1);
            return answer;
        }
        if (buffer.size() > kMaxReplyBytes * 8) return {Answer::tooLong, {}};
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) buffer.append(chunk, static_cast<std::size_t>(n));
        else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLIN, deadline)) return {Answer::timedOut, {}};
        } else {
            return {Answer::closed, {}};
        }
    }
}

} // namespace

// The listening thread. It touches nothing but its own sockets and hands
// each URL on through `deliver`, which must be safe to call from it.
class SingleInstance::Listener {
public:
    Listener(UniqueFd listenFd, Limits limits, std::function<void(std::string, UniqueFd)> deliver)
        : m_listen(std::move(listenFd)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_limits(limits),
          m_deliver(std::move(deliver)) {
        m_thread = std::thread([this] { run(); });
    }
    // The sockets close with the members, once the thread has ended.
    ~Listener() {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    struct Peer {
        UniqueFd fd;
        Clock::time_point deadline;
        std::string buffer;
        bool done = false;
    };

    void run() {
        Clock::time_point acceptPausedUntil{};
        for (;;) {
            const auto now = Clock::now();
            const bool accepting = static_cast<int>(m_peers.size()) < std::max(1, m_limits.maxConnections) &&
                                   now >= acceptPausedUntil;
            std::vector<pollfd> fds;
            fds.push_back({m_wake.get(), POLLIN, 0});
            fds.push_back({accepting ? m_listen.get() : -1, POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            for (const Peer& p : m_peers) {
                fds.push_back({p.fd.get(), POLLIN, 0});
                next = std::min(next, p.deadline);
            }
            if (!accepting && now < acceptPausedUntil) next = std::min(next, acceptPausedUntil);
            const int timeout = next == Clock::time_point::max() ? -1 : std::max(1, msLeft(next));
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;

            for (std::size_t i = 0; i < m_peers.size(); ++i)
                if (fds[i + 2].revents) read(m_peers[i]);
            const auto after = Clock::now();
            for (Peer& p : m_peers) {
                // Idle or slow peers go, so they never hold up the others.
                if (p.done || after >= p.deadline) {
                    p.fd.reset();
                    p.done = true;
                }
            }
            std::erase_if(m_peers, [](const Peer& p) { return p.done; });

            if (accepting && (fds[1].revents & POLLIN)) acceptPausedUntil = acceptPending();
        }
    }

    // Takes the waiting connections while there is room; when the process
    // has no descriptor left, the time until accepting is tried again.
    Clock::time_point acceptPending() {
        while (static_cast<int>(m_peers.size()) < std::max(1, m_limits.maxConnections)) {
            UniqueFd fd(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!fd) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    return Clock::now() + std::chrono::milliseconds(50);
                break;
            }
            if (!peerIsUs(fd.get())) continue;
            m_peers.push_back(
                {std::move(fd), Clock::now() + std::chrono::milliseconds(std::max(1, m_limits.peerTimeoutMs)), {}});
        }
        return {};
    }

    void read(Peer& p) {
        for (;;) {
            // Never hold more than one line's worth of what the peer sends.
            char buf[kMaxLineBytes];
            const std::size_t room = kMaxLineBytes - p.buffer.size();
            ssize_t n = ::recv(p.fd.get(), buf, room, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            if (n <= 0) {
                p.done = true;
                return;
            }
            p.buffer.append(buf, static_cast<std::size_t>(n));
            const std::size_t newline = p.buffer.find('\n');
            if (newline == std::string::npos) {
                if (p.buffer.size() >= kMaxLineBytes) p.done = true;
                continue;
            }
            p.done = true;
            auto url = parseRequest(std::string_view(p.buffer).substr(0, newline));
            if (!url) return;
            // The connection goes with the URL: receipt is confirmed on it as
            // soon as the URL is queued, and its outcome once handled.
            m_deliver(std::move(*url), std::move(p.fd));
            return;
        }
    }

    UniqueFd m_listen;
    UniqueFd m_wake;
    Limits m_limits;
    std::function<void(std::string, UniqueFd)> m_deliver;
    std::vector<Peer> m_peers;
    std::thread m_thread;
};

// Outcomes waiting for their turn on the main thread hold their
// connections; beyond this many, a burst's further senders learn of the
// receipt alone.
constexpr int kMaxWaitingOutcomes = 256;

// The connection of a URL: the listening thread confirms receipt on it
// once the URL is queued, the main thread sends the outcome once the URL
// is handled; whichever comes second writes second. Never waited on.
struct SingleInstance::Requester {
    Requester(UniqueFd connection, std::shared_ptr<std::atomic<int>> count)
        : m_fd(std::move(connection)), m_waiting(std::move(count)) {}
    ~Requester() {
        if (m_waiting) --*m_waiting;
    }
    Requester(const Requester&) = delete;
    Requester& operator=(const Requester&) = delete;

    // Receipt is confirmed once the URL is queued, before it is handled:
    // the sender never waits on the command itself for that, so it never
    // gives up on a command that is merely slow and sends it again.
    void confirm() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        sendLine("ok\n");
        m_confirmed = true;
        if (!m_pending.empty()) sendLine(m_pending);
    }
    // Nothing for a command carried out (the connection just closes), else
    // "failed <status> <message>".
    void answer(const CommandOutcome& outcome) {
        if (outcome.status == 0) return;
        std::string line = "failed " + std::to_string(outcome.status) + " " + outcome.message;
        if (line.size() + 1 > kMaxReplyBytes * 8 || !utf8::isSafeText(line))
            line = "failed " + std::to_string(outcome.status) + " the command failed";
        line += '\n';
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_confirmed) sendLine(line);
        else m_pending = std::move(line);
    }

private:
    void sendLine(const std::string& line) const {
        [[maybe_unused]] ssize_t sent = ::send(m_fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    UniqueFd m_fd;
    std::shared_ptr<std::atomic<int>> m_waiting;
    std::mutex m_mutex;
    bool m_confirmed = false;
    std::string m_pending;
};

fs::path SingleInstance::defaultSocketDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return fs::path(runtime) / "halvorin";
    // No runtime folder: one inside this user's own cache. A fixed name in
    // /tmp could be taken first by another local user, who would then keep
    // this user's program from ever starting.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return fs::path(cache) / "halvorin" / "instance";
    fs::path home;
    if (const char* value = std::getenv("HOME"); value && *value == '/') home = value;
    else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') home = pw->pw_dir;
    else home = "/";
    return home / ".cache" / "halvorin" / "instance";
}

SingleInstance::SingleInstance(fs::path socketDir, Limits limits) : m_dir(std::move(socketDir)), m_limits(limits) {}

SingleInstance::~SingleInstance() { close(); }

bool SingleInstance::isPrimary() const { return m_listener != nullptr; }

bool SingleInstance::tryBecomePrimary() {
    m_error.clear();
    if (isPrimary()) return true;
    if (auto problem = checkFolder(m_dir, true)) {
        m_error = *problem;
        return false;
    }
    // The lock, not the socket file, decides who is primary: it goes away
    // with its holder however that ends, and two launches at once cannot
    // both win it.
    fs::path lockPath = m_dir / "instance.lock";
    UniqueFd lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lockFd) {
        m_error = "cannot open " + lockPath.string() + ": " + errnoText(errno);
        return false;
    }
    if (::flock(lockFd.get(), LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err != EWOULDBLOCK) m_error = "cannot lock " + lockPath.string() + ": " + errnoText(err);
        return false;
    }

    fs::path path = socketPath();
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        m_error = "the socket path " + path.string() + " is too long";
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Someone answering there after all is a running instance.
        if (connectTo(path, Clock::now() + std::chrono::milliseconds(200))) return false;
        // Left behind by an instance that died: take it over.
        ::unlink(path.c_str());
    }

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    auto fail = [&](const std::string& what) {
        m_error = what + " " + path.string() + ": " + errnoText(errno);
        return false;
    };
    if (!fd) return fail("cannot make the socket");
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("cannot bind");
    // The folder already keeps others out; the socket's own mode says so too.
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.get(), SOMAXCONN) != 0) {
        bool failed = fail("cannot listen on");
        ::unlink(path.c_str());
        return failed;
    }

    m_receiver = new QObject();
    QObject* receiver = m_receiver;
    auto waiting = std::make_shared<std::atomic<int>>(0);
    auto deliver = [this, receiver, waiting](std::string url, UniqueFd connection) {
        // Beyond the limit, the connection closes after the receipt: the
        // sender learns of that alone.
        const bool kept = waiting->fetch_add(1) < kMaxWaitingOutcomes;
        auto requester = std::make_shared<Requester>(std::move(connection), kept ? waiting : nullptr);
        if (!kept) --*waiting;
        Received request{std::move(url), kept ? requester : nullptr};
        // Queued to the main thread; dropped (its connection closed) when
        // the receiver is deleted first.
        QMetaObject::invokeMethod(
            receiver, [this, request = std::move(request)]() mutable { received(std::move(request)); },
            Qt::QueuedConnection);
        requester->confirm();
    };
    m_listener = std::make_unique<Listener>(std::move(fd), m_limits, std::move(deliver));
    m_lockFd = std::move(lockFd);
    return true;
}

void SingleInstance::received(Received request) {
    if (m_onUrl) handle(std::move(request));
    else m_held.push_back(std::move(request));
}

void SingleInstance::handle(Received request) {
    const CommandOutcome outcome = m_onUrl(std::move(request.url));
    if (request.requester) request.requester->answer(outcome);
}

void SingleInstance::setUrlHandler(std::function<void(std::string)> handler) {
    if (!handler) return setCommandHandler(nullptr);
    setCommandHandler([handler = std::move(handler)](std::string url) {
        handler(std::move(url));
        return CommandOutcome{};
    });
}

void SingleInstance::setCommandHandler(std::function<CommandOutcome(std::string)> handler) {
    m_onUrl = std::move(handler);
    if (!m_onUrl) return;
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& request : held) handle(std::move(request));
}

void SingleInstance::close() {
    if (m_listener) {
        // The socket goes before the lock, so the next primary finds no
        // socket of ours.
        m_listener.reset();
        ::unlink(socketPath().c_str());
    }
    delete m_receiver;
    m_receiver = nullptr;
    m_lockFd.reset();
}

bool SingleInstance::peerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

std::optional<std::string> SingleInstance::parseRequest(std::string_view line) {
    if (line.size() + 1 > kMaxLineBytes || !line.starts_with(kPrefix)) return std::nullopt;
    std::string_view text = line.substr(kPrefix.size());
    if (problemWithText(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> SingleInstance::problemWith(std::string_view url) {
    if (kPrefix.size() + url.size() + 1 > kMaxLineBytes)
        return "it is longer than " + std::to_string(kMaxLineBytes - kPrefix.size() - 1) + " bytes";
    return problemWithText(url);
}

SingleInstance::HandOver SingleInstance::sendToPrimary(const std::string& url, int connectTimeoutMs,
                                                       int answerTimeoutMs, const fs::path& socketDir,
                                                       int outcomeTimeoutMs) {
    if (auto why = problemWith(url)) return {Delivery::unsendable, "cannot hand over the URL: " + *why};
    struct stat st {};
    if (::lstat(socketDir.c_str(), &st) != 0) return {};
    if (auto problem = checkFolder(socketDir, false)) return {Delivery::refused, *problem};
    auto connectDeadline = Clock::now() + std::chrono::milliseconds(std::max(0, connectTimeoutMs));
    const UniqueFd connection = connectTo(socketDir / "instance.sock", connectDeadline);
    if (!connection) return {};
    const int fd = connection.get();
    if (!peerIsUs(fd))
        return {Delivery::refused, "refusing the socket in " + socketDir.string() + ": another user listens on it"};

    // Until the newline is out, the peer has nothing it would carry out.
    const std::string line = std::string(kPrefix) + url + "\n";
    if (!sendAll(fd, line, connectDeadline)) return {};

    const std::string unconfirmed = "the running Halvorin did not confirm receipt within " +
                                    secondsText(answerTimeoutMs) +
                                    "; not sending the URL again, as it may have arrived";
    std::string buffer;
    const Answer receipt = nextLine(fd, buffer, Clock::now() + std::chrono::milliseconds(std::max(0, answerTimeoutMs)));
    // Closed without a confirmation: the peer confirms before it carries
    // anything out, so nothing was carried out. It was going away, and
    // trying again is safe.
    if (receipt.ending == Answer::closed) return {};
    if (receipt.ending == Answer::timedOut) return {Delivery::unconfirmed, unconfirmed};
    if (receipt.ending == Answer::tooLong) return {Delivery::refused, "the running Halvorin answered too much"};
    if (receipt.text != "ok") return {Delivery::refused, "the running Halvorin answered '" + receipt.text + "'"};
    if (outcomeTimeoutMs <= 0) return {Delivery::delivered, {}};
    // Closed after the receipt: the command was carried out (or dropped as
    // the instance ended). Not answered in time: it waits for its turn.
    const Answer outcome = nextLine(fd, buffer, Clock::now() + std::chrono::milliseconds(outcomeTimeoutMs));
    if (outcome.ending == Answer::complete) return outcomeFrom(outcome.text);
    return {Delivery::delivered, {}};
}

SingleInstance::HandOver SingleInstance::outcomeFrom(std::string_view answer) {
    constexpr std::string_view kFailed = "failed ";
    int status = 1;
    std::string message = "the running Halvorin could not carry out the command";
    if (answer.starts_with(kFailed)) {
        std::string_view rest = answer.substr(kFailed.size());
        const std::size_t space = rest.find(' ');
        const std::string_view number = rest.substr(0, space);
        int value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc() && end == number.data() + number.size() && value > 0 && value < 126) status = value;
        if (space != std::string_view::npos && utf8::isSafeText(rest.substr(space + 1)))
            message = std::string(rest.substr(space + 1));
    }
    return {Delivery::delivered, message, status};
}

} // namespace halvorin
