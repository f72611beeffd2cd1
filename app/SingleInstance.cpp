// The single-instance socket: a safe folder, an instance lock, a listening
// primary that accepts one URL line per connection, and the sending side.
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "url ";
constexpr std::size_t kMaxReplyBytes = 64;

std::string errnoText(int err) { return std::strerror(err); }

// Creates the folder when asked and checks that it is a real folder (not a
// link), owned by us and closed to group and others: the socket inside is
// then reachable by no other user, whatever its own mode.
std::optional<std::string> checkFolder(const fs::path& dir, bool create) {
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create the socket folder " + dir.string() + ": " + errnoText(errno);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP || err == ENOTDIR)
            return "refusing the socket folder " + dir.string() + ": it is not a folder (a link or a file)";
        return "cannot open the socket folder " + dir.string() + ": " + errnoText(err);
    }
    struct stat st {};
    int rc = ::fstat(fd, &st);
    ::close(fd);
    if (rc != 0) return "cannot inspect the socket folder " + dir.string();
    if (st.st_uid != ::geteuid())
        return "refusing the socket folder " + dir.string() + ": it belongs to uid " + std::to_string(st.st_uid);
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "refusing the socket folder " + dir.string() + ": other users may use it (mode " + mode + ")";
    }
    return std::nullopt;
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

// A connected socket to `path`, or -1. Non-blocking.
int connectTo(const fs::path& path, Clock::time_point deadline) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    // A full listen queue answers EAGAIN on local sockets; wait and retry.
    while (errno == EAGAIN || errno == EINTR || errno == EINPROGRESS) {
        if (errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline)) break;
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
            break;
        }
        if (msLeft(deadline) == 0) break;
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10); // a listen queue drains in milliseconds
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    }
    ::close(fd);
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; the code point, or -1 when malformed
// (overlong forms, surrogates and values past U+10FFFF included).
long decodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return s[i++] == 0 ? 0 : b0;
    int extra = 0;
    long cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07, min = 0x10000;
    else return -1;
    if (i + extra >= s.size()) return -1;
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += extra + 1;
    return cp;
}

} // namespace

fs::path SingleInstance::defaultSocketDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return fs::path(runtime) / "halvorin";
    return fs::path("/tmp") / ("halvorin-" + std::to_string(::geteuid()));
}

SingleInstance::SingleInstance(fs::path socketDir) : m_dir(std::move(socketDir)) {}

SingleInstance::~SingleInstance() { close(); }

bool SingleInstance::isPrimary() const { return m_server != nullptr; }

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
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        m_error = "cannot open " + lockPath.string() + ": " + errnoText(errno);
        return false;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(lockFd);
        if (err != EWOULDBLOCK) m_error = "cannot lock " + lockPath.string() + ": " + errnoText(err);
        return false;
    }

    fs::path path = socketPath();
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        ::close(lockFd);
        m_error = "the socket path " + path.string() + " is too long";
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Someone answering there after all is a running instance.
        int probe = connectTo(path, Clock::now() + std::chrono::milliseconds(200));
        if (probe >= 0) {
            ::close(probe);
            ::close(lockFd);
            return false;
        }
        // Left behind by an instance that died: take it over.
        ::unlink(path.c_str());
    }

    auto* server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(QString::fromStdString(path.string()))) {
        m_error = "cannot listen on " + path.string() + ": " + server->errorString().toStdString();
        delete server;
        ::close(lockFd);
        return false;
    }
    m_server = server;
    m_lockFd = lockFd;
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] { accept(); });
    return true;
}

void SingleInstance::close() {
    if (m_server) {
        // The socket goes before the lock, so the next primary finds no
        // socket of ours.
        m_server->close();
        delete m_server;
        m_server = nullptr;
        m_connections = 0;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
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
    if (text.empty()) return std::nullopt;
    // Control characters (C0, DEL, C1) have no place in a URL, and the URL
    // is written to the log, where they could drive the terminal.
    for (std::size_t i = 0; i < text.size();) {
        long cp = decodeUtf8(text, i);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return std::nullopt;
    }
    return std::string(text);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections || !peerIsUs(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        QObject::connect(socket, &QObject::destroyed, m_server, [this] { --m_connections; });
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    auto buffer = std::make_shared<std::string>();
    auto done = std::make_shared<bool>(false);
    auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kPeerTimeoutMs, socket, drop);
    auto onReady = [this, socket, buffer, done, drop] {
        if (*done) {
            socket->readAll();
            return;
        }
        // Never hold more than one line's worth of what the peer sends.
        QByteArray chunk = socket->read(static_cast<qint64>(kMaxLineBytes - buffer->size()));
        buffer->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        std::size_t newline = buffer->find('\n');
        if (newline == std::string::npos) {
            if (buffer->size() >= kMaxLineBytes) drop();
            return;
        }
        auto url = parseRequest(std::string_view(*buffer).substr(0, newline));
        if (!url) {
            drop();
            return;
        }
        *done = true;
        socket->write("ok\n", 3);
        socket->disconnectFromServer();
        if (onUrl) onUrl(std::move(*url));
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, onReady);
    // The line may have arrived before the connection was wired up.
    if (socket->bytesAvailable() > 0) onReady();
}

std::optional<std::string> SingleInstance::sendToPrimary(const std::string& url, int timeoutMs,
                                                         const fs::path& socketDir) {
    std::string line = std::string(kPrefix) + url + "\n";
    if (!parseRequest(std::string_view(line).substr(0, line.size() - 1))) return std::nullopt;
    if (checkFolder(socketDir, false)) return std::nullopt;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    int fd = connectTo(socketDir / "instance.sock", deadline);
    if (fd < 0) return std::nullopt;
    auto closer = std::unique_ptr<int, void (*)(int*)>(&fd, [](int* f) { ::close(*f); });
    if (!peerIsUs(fd)) return std::nullopt;

    std::size_t sent = 0;
    while (sent < line.size()) {
        ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    std::string reply;
    char buf[kMaxReplyBytes];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            reply.append(buf, static_cast<std::size_t>(n));
            if (auto nl = reply.find('\n'); nl != std::string::npos) return reply.substr(0, nl);
            if (reply.size() > kMaxReplyBytes) return std::nullopt;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLIN, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
}

} // namespace halvorin
