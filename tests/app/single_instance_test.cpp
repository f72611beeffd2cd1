// The single-instance socket: URLs handed from a later launch to the first,
// malformed and oversized requests dropped, stale sockets taken over, unsafe
// folders and foreign peers refused.
#include "app/SingleInstance.h"

#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace halvorin {
namespace {

namespace fs = std::filesystem;
using Delivery = SingleInstance::Delivery;

// Sends raw bytes as a peer would and reads until the server closes the
// connection; what the server answered. Runs on its own thread while the
// test's thread runs the server's event loop.
std::string rawExchange(const fs::path& socket, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte is left out of the count. addr was zeroed, so the path stays terminated even at
    // full length.
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // A text the server can't send, so that a failed connection is not mistaken for a request
        // closed without an answer.
        return "<no connection>";
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Bounded so a broken server fails the test instead of hanging it.
        if (::poll(&p, 1, 10000) <= 0) {
            // The marker spoils the comparison in the test, which expects either nothing or the
            // exact answer. The time limit applies to each wait, not to the whole exchange.
            reply += "<still open>";
            break;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the server closed the connection, which is the normal end. An error ends the
        // reading too, and what came before it is returned.
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// Gives each test its own root folder, with the instance's folder below it and a list of the URLs
// handed on. Servers run on the test's thread while senders mostly run through offThread, because
// sending blocks and the test's thread has to process events in order to receive.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before any instance exists, since URLs reach their handler through Qt's event loop.
        test::qtApp();
        std::string pattern = (fs::temp_directory_path() / "halvorin-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Only the path is set. The folder is left unmade, so a test can see the instance create
        // it or put something unusual in its place.
        dir = root / "halvorin";
    }
    void TearDown() override {
        std::error_code ec;
        // Rights are given back first so that the removal can enter the folder. Errors go into ec,
        // so a failed clean-up does not throw out of TearDown.
        fs::permissions(root, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    // Runs `work` on another thread while this thread serves events.
    template <class F>
    auto offThread(F work) {
        // std::launch::async forces a real thread. A deferred task would run inside get() below,
        // on the very thread that should be processing events.
        auto future = std::async(std::launch::async, std::move(work));
        // A wait of zero seconds only asks whether the result is ready, so between two questions
        // the loop can process events.
        EXPECT_TRUE(test::waitUntil(
            [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
        // get() waits for the work to end, even after the time limit above. Lambdas may therefore
        // capture the caller's locals by reference.
        return future.get();
    }

    std::unique_ptr<SingleInstance> primary(SingleInstance::Limits limits = {}) {
        // Uses the member dir at the time of the call, so a test can point it elsewhere
        // beforehand.
        auto instance = std::make_unique<SingleInstance>(dir, limits);
        EXPECT_TRUE(instance->tryBecomePrimary()) << instance->error();
        // The handler runs when this thread processes events, or within this call for URLs already
        // held. received is therefore touched by one thread and needs no lock.
        instance->setUrlHandler([this](std::string url) { received.push_back(std::move(url)); });
        return instance;
    }
    // Hands `url` over from another thread while this one serves events.
    SingleInstance::Delivery send(const std::string& url, int answerTimeoutMs = 5000) {
        return offThread([&] { return SingleInstance::sendToPrimary(url, 5000, answerTimeoutMs, dir).delivery; });
    }

    fs::path root, dir;
    std::vector<std::string> received;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsUrlToTheFirst) {
    auto first = primary();
    EXPECT_TRUE(first->isPrimary());

    // Same folder, different object: two instances in one process compete just as two launches
    // would.
    SingleInstance second(dir);
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_EQ(second.error(), "") << "another instance running is no error";

    // Percent signs, non-ASCII letters and a query must all arrive byte for byte, with nothing
    // decoded on the way.
    for (std::string url : {"halvorin://maximize", "halvorin://restore-layout/Über%20Work", "halvorin://x?a=1&b=ä"}) {
        EXPECT_EQ(send(url), Delivery::delivered);
        // "delivered" confirms receipt only. The handler runs later from the event loop, so the
        // test has to wait for it.
        ASSERT_TRUE(test::waitUntil([&] { return !received.empty() && received.back() == url; })) << url;
    }
    EXPECT_EQ(received.size(), 3u);
}

TEST_F(SingleInstanceTest, FolderAndSocketArePrivate) {
    auto first = primary();
    struct stat st {};
    // lstat does not follow links, so this looks at the folder itself and not at something it
    // might point to.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(first->socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the bits for group and others have to be clear. The owner's bits are left open, unlike
    // the folder's exact 0700 above.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, NoInstanceMeansNoAnswer) {
    EXPECT_EQ(SingleInstance::sendToPrimary("halvorin://maximize", 500, 500, dir).delivery, Delivery::noInstance)
        << "no folder";
    { auto first = primary(); }
    // The folder stays behind after closing, so the next call meets a folder without a socket, a
    // different state from the missing folder above.
    EXPECT_FALSE(fs::exists(dir / "instance.sock")) << "a closed instance removes its socket";
    EXPECT_EQ(SingleInstance::sendToPrimary("halvorin://maximize", 500, 500, dir).delivery, Delivery::noInstance);

    auto next = primary();
    EXPECT_TRUE(next->isPrimary()) << "the next launch takes over";
}

TEST_F(SingleInstanceTest, MalformedAndOversizedRequestsAreDropped) {
    auto first = primary();
    const std::string prefix = "url ";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The string with a NUL needs its length, 4 + 11 + 4 = 19 bytes, or it would end at the NUL.
    // The C1 case is split in two because a hex escape would swallow the digits "31". The 5000
    // letters have no newline, so the server must give up by size without waiting for one.
    const std::vector<Case> cases = {
        {"no prefix", "halvorin://maximize\n"},
        {"other command", "open halvorin://maximize\n"},
        {"empty url", "url \n"},
        {"NUL inside", std::string("url halvorin://a\0b\n", 19)},
        {"invalid UTF-8", "url halvorin://\xff\n"},
        {"overlong UTF-8", "url halvorin://\xc0\xaf\n"},
        {"truncated UTF-8", "url halvorin://\xe2\x82\n"},
        {"UTF-16 surrogate", "url halvorin://\xed\xa0\x80\n"},
        {"terminal escape", "url halvorin://\x1b[31mred\n"},
        {"C1 control", "url halvorin://\xc2\x9b"
                       "31m\n"},
        {"carriage return", "url halvorin://maximize\r\n"},
        {"oversized, no newline", prefix + std::string(5000, 'a')},
        {"oversized line", prefix + std::string(SingleInstance::kMaxLineBytes, 'a') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each request gets a connection of its own, and the call returns when the server has
        // closed it.
        std::string reply = offThread([&] { return rawExchange(first->socketPath(), c.bytes); });
        EXPECT_EQ(reply, "") << "closed without an answer";
    }
    // Still serving after all of that, and nothing was handed on.
    EXPECT_EQ(send("halvorin://left-half"), Delivery::delivered);
    // The good URL was sent last. Had an earlier request been handed on, it would be in the list
    // as well.
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"halvorin://left-half"});
}

TEST_F(SingleInstanceTest, ALineAtTheSizeLimitIsAccepted) {
    auto first = primary();
    std::string url = "halvorin://" + std::string(SingleInstance::kMaxLineBytes - 4 - 1 - 11, 'a');
    std::string line = "url " + url + "\n";
    // Guards the arithmetic above: a line one byte short would pass without testing the limit.
    ASSERT_EQ(line.size(), SingleInstance::kMaxLineBytes);
    EXPECT_EQ(offThread([&] { return rawExchange(first->socketPath(), line); }), "ok\n");
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(), url);

    // The sending side refuses what the server would drop, before sending.
    for (std::string bad : {url + "a", std::string("halvorin://a\nurl halvorin://b")}) {
        // The first URL is one byte too long. The second holds a newline, so it would reach the
        // server as two requests. Both are stopped before a connection matters, which is why no
        // event loop is needed here.
        auto handed = SingleInstance::sendToPrimary(bad, 500, 500, dir);
        EXPECT_EQ(handed.delivery, Delivery::unsendable);
        EXPECT_NE(handed.message.find("cannot hand over the URL: "), std::string::npos) << handed.message;
    }
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SingleInstanceTest, AStaleSocketIsTakenOver) {
    // Made by hand with owner-only rights, because a wider mode would be refused before the socket
    // is looked at.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // A socket file whose owner died: bound once, never listened on again.
    fs::path path = dir / "instance.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // bind creates the socket file, and closing the descriptor does not remove it. What remains is
    // a path that exists but refuses connections.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    // The sender reports this the same way as a missing socket: the file alone does not count as
    // an instance.
    EXPECT_EQ(SingleInstance::sendToPrimary("halvorin://maximize", 500, 500, dir).delivery, Delivery::noInstance);

    auto first = primary();
    ASSERT_TRUE(first->isPrimary());
    EXPECT_EQ(send("halvorin://maximize"), Delivery::delivered);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
}

TEST_F(SingleInstanceTest, UnsafeFoldersAreRefused) {
    struct Case {
        const char* name;
        // Puts something at the given path that must be refused. It is called after the path has
        // been emptied.
        std::function<void(const fs::path&)> make;
    };
    fs::path elsewhere = root / "elsewhere";
    // mkdir's mode is reduced by the umask, so chmod sets the exact bits afterwards. In the link
    // case the target itself is private, so the refusal is for the link and not for its rights.
    const std::vector<Case> cases = {
        {"group may enter", [](const fs::path& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 0750); }},
        {"world may enter", [](const fs::path& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 0755); }},
        {"world may write", [](const fs::path& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 01777); }},
        {"only search for others", [](const fs::path& d) { ::mkdir(d.c_str(), 0700), ::chmod(d.c_str(), 0701); }},
        {"a link to a private folder",
         [&](const fs::path& d) { ::mkdir(elsewhere.c_str(), 0700), ::symlink(elsewhere.c_str(), d.c_str()); }},
        {"a plain file", [](const fs::path& d) { ::close(::open(d.c_str(), O_CREAT | O_WRONLY, 0600)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link and not the folder it points to, so the target needs a removal
        // of its own.
        fs::remove_all(dir);
        fs::remove_all(elsewhere);
        c.make(dir);
        SingleInstance instance(dir);
        EXPECT_FALSE(instance.tryBecomePrimary());
        EXPECT_NE(instance.error().find("refusing"), std::string::npos) << instance.error();
        // The check happens before anything is created. In the link case this path leads into the
        // target, which must have stayed empty as well.
        EXPECT_FALSE(fs::exists(dir / "instance.lock")) << "nothing is made in a refused folder";
        // The sending side makes the same check, so a URL is not handed to whoever might listen in
        // such a folder.
        auto handed = SingleInstance::sendToPrimary("halvorin://maximize", 200, 200, dir);
        EXPECT_EQ(handed.delivery, Delivery::refused);
        EXPECT_NE(handed.message.find("refusing"), std::string::npos) << handed.message;
    }
}

TEST_F(SingleInstanceTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    // The rights are the accepted ones, so the owner is the only thing left to object to.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    SingleInstance instance(dir);
    EXPECT_FALSE(instance.tryBecomePrimary());
    EXPECT_NE(instance.error().find("belongs to uid 65534"), std::string::npos) << instance.error();
}

TEST_F(SingleInstanceTest, ReceiptIsConfirmedAtOnceWhileTheMainThreadIsBusy) {
    auto first = primary();
    // This thread serves no events during the hand-over, as a program stuck
    // in a slow command would not: the confirmation comes all the same, and
    // the URL waits for the main thread.
    auto handed = SingleInstance::sendToPrimary("halvorin://leftHalf", 5000, 5000, dir);
    EXPECT_EQ(handed.delivery, Delivery::delivered) << handed.message;
    // No events have been processed since the hand-over, so the receipt can't have come from this
    // thread's event loop. The URL is still queued for it.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"halvorin://leftHalf"});
}

// What became of a command goes back to the launch that handed it over,
// once the main thread has carried it out.
TEST_F(SingleInstanceTest, TheOutcomeOfACommandGoesBackToItsSender) {
    // Built directly instead of through primary(), which would install the plain URL handler. This
    // test needs the one that returns an outcome.
    SingleInstance instance(dir);
    ASSERT_TRUE(instance.tryBecomePrimary()) << instance.error();
    // Whatever this returns travels back to the sender: a status, and a message when there is
    // something to say.
    instance.setCommandHandler([this](std::string url) {
        received.push_back(url);
        if (url == "halvorin://fails") return CommandOutcome{1, "the layout \"Work\" was not saved: disk full"};
        if (url == "halvorin://frobnicate") return CommandOutcome{2, "the URL names no command"};
        return CommandOutcome{};
    });
    struct Case {
        const char* url;
        int status;
        const char* message;
    };
    for (const Case& c : {Case{"halvorin://leftHalf", 0, ""},
                          Case{"halvorin://fails", 1, "the layout \"Work\" was not saved: disk full"},
                          Case{"halvorin://frobnicate", 2, "the URL names no command"}}) {
        SCOPED_TRACE(c.url);
        // The last argument makes the sender wait for the outcome as well as the receipt. It runs
        // off this thread, because the handler needs this thread's event loop to produce that
        // outcome.
        auto handed = offThread([&] { return SingleInstance::sendToPrimary(c.url, 5000, 5000, dir, 5000); });
        // A command that fails still counts as delivered. Delivery is about the hand-over; status
        // and message are about the command.
        EXPECT_EQ(handed.delivery, Delivery::delivered) << handed.message;
        EXPECT_EQ(handed.status, c.status);
        EXPECT_EQ(handed.message, c.message);
    }
    // On the wire: the receipt at once, the outcome after the command.
    EXPECT_EQ(offThread([&] { return rawExchange(instance.socketPath(), "url halvorin://fails\n"); }),
              "ok\nfailed 1 the layout \"Work\" was not saved: disk full\n");
    // Three from the loop and one from the raw exchange, so each request ran its command once.
    EXPECT_EQ(received.size(), 4u);
}

TEST_F(SingleInstanceTest, UrlsThatComeBeforeTheHandlerAreHeldInOrder) {
    SingleInstance instance(dir);
    ASSERT_TRUE(instance.tryBecomePrimary()) << instance.error();
    // Sent from this thread without an event loop running, which works because the receipt does
    // not depend on it.
    for (std::string url : {"halvorin://a", "halvorin://b"})
        ASSERT_EQ(SingleInstance::sendToPrimary(url, 5000, 5000, dir).delivery, Delivery::delivered);
    // Both are queued to this thread by the time their receipt is confirmed.
    QCoreApplication::processEvents();
    // The events have been processed but there is no handler yet, so the URLs are held and not
    // dropped.
    EXPECT_TRUE(received.empty());
    instance.setUrlHandler([this](std::string url) { received.push_back(std::move(url)); });
    // No waiting here: installing the handler passes on the held URLs before the call returns, in
    // the order they came.
    EXPECT_EQ(received, (std::vector<std::string>{"halvorin://a", "halvorin://b"}));
    // With the handler in place, a later URL takes the ordinary way through the event loop.
    ASSERT_EQ(SingleInstance::sendToPrimary("halvorin://c", 5000, 5000, dir).delivery, Delivery::delivered);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received.back(), "halvorin://c");
}

TEST_F(SingleInstanceTest, ABurstOfHandOversIsDeliveredEachExactlyOnce) {
    auto first = primary();
    constexpr int kLaunches = 100;
    std::vector<std::future<SingleInstance::HandOver>> launches;
    for (int i = 0; i < kLaunches; ++i) {
        // i is copied into the lambda, because the loop has moved on by the time the thread runs.
        // The futures are kept, since destroying one from std::async would wait for it and make
        // the launches run one after another.
        launches.push_back(std::async(std::launch::async, [this, i] {
            return SingleInstance::sendToPrimary("halvorin://undo/" + std::to_string(i), 5000, 5000, dir);
        }));
    }
    // The senders are waited for only afterwards. This thread first has to process events so that
    // the URLs get through.
    ASSERT_TRUE(test::waitUntil([&] { return received.size() >= kLaunches; }, 20000)) << received.size();
    for (auto& launch : launches) {
        auto handed = launch.get();
        EXPECT_EQ(handed.delivery, Delivery::delivered) << handed.message;
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kLaunches; ++i) expected.push_back("halvorin://undo/" + std::to_string(i));
    // The URLs arrive in no fixed order, so both lists are sorted. They are sorted as text, with
    // "10" before "2", which does no harm as long as both are treated alike. A lost or doubled URL
    // shows up as a difference.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got = received;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// Raw connections that never send a line.
std::vector<int> idlePeers(const fs::path& socket, int count) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        // The kernel completes a connection as soon as it is in the listen queue, so this works
        // even while the server is reading no further peers.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        fds.push_back(fd);
    }
    // The descriptors belong to the caller, who has to close them.
    return fds;
}

TEST_F(SingleInstanceTest, IdleConnectionsTimeOutWithoutBlockingOthers) {
    struct Case {
        const char* name;
        SingleInstance::Limits limits;
        // How many silent connections are opened before the real hand-over.
        int idle;
    };
    const std::vector<Case> cases = {
        // More idle peers than were ever served at once before: a hand-over
        // still gets its turn beside them.
        {"idle peers below the limit", {}, 20},
        // More idle peers than are read at once: the hand-over waits in the
        // listen queue until they have timed out, and is served then.
        {"idle peers past the limit", {300, 4}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // received belongs to the fixture and would otherwise still hold the URL of the previous
        // case.
        received.clear();
        // Destroyed at the end of each round, which frees the folder for the instance of the next
        // one.
        auto first = primary(c.limits);
        std::vector<int> idle = idlePeers(first->socketPath(), c.idle);
        // The silent peers are still connected at this point and are closed only after the URL has
        // arrived.
        EXPECT_EQ(send("halvorin://maximize"), Delivery::delivered);
        ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
        for (int fd : idle) ::close(fd);
    }
}

// A listener of the test's own at the socket path, standing in for an
// instance that takes the line and then answers in its own way.
class FakePrimary {
public:
    // Binds and listens before returning, so a sender may connect as soon as the object exists,
    // even if nobody has called takeLine() yet.
    explicit FakePrimary(const fs::path& dir) {
        ::mkdir(dir.c_str(), 0700);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, (dir / "instance.sock").c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
    }
    // Also closes the peers that were deliberately left waiting for an answer.
    ~FakePrimary() {
        for (int fd : m_peers) ::close(fd);
        ::close(m_fd);
    }
    // Takes one connection and reads what it sends until its newline.
    std::string takeLine() {
        // Blocks until a sender connects, so the sender has to be running on another thread by
        // then.
        int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Kept open after reading. To the sender this looks like an instance that has the line but
        // says nothing, which is different from one that hung up.
        m_peers.push_back(peer);
        std::string line;
        // Read one byte at a time so that nothing beyond the newline is taken. A closed connection
        // ends the line too, with what came so far.
        char c = 0;
        while (::recv(peer, &c, 1, 0) == 1 && c != '\n') line += c;
        return line;
    }
    void closePeers() {
        for (int fd : m_peers) ::close(fd);
        // Emptied so that the destructor does not close the same numbers again, when they may
        // already belong to other files.
        m_peers.clear();
    }
    // How many connections are waiting to be taken.
    bool anotherConnectionWaits() {
        // A listening socket counts as readable when a connection is pending. The timeout of zero
        // gives an answer at once.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    std::vector<int> m_peers;
};

TEST_F(SingleInstanceTest, AUrlThatMayHaveArrivedIsNeverSentAgain) {
    FakePrimary fake(dir);
    // Taken, never confirmed: the sender gives up saying so, after one line.
    auto silent = std::async(std::launch::async,
                             [&] { return SingleInstance::sendToPrimary("halvorin://leftHalf", 2000, 300, dir); });
    EXPECT_EQ(fake.takeLine(), "url halvorin://leftHalf");
    auto handed = silent.get();
    // The line went out and no answer came, so the sender can't know whether the command ran.
    // Sending it again might carry it out twice, hence a result of its own.
    EXPECT_EQ(handed.delivery, Delivery::unconfirmed);
    EXPECT_NE(handed.message.find("did not confirm receipt within 0.3 s"), std::string::npos) << handed.message;
    // A second attempt would show here as a pending connection, because the listener accepts only
    // inside takeLine().
    EXPECT_FALSE(fake.anotherConnectionWaits()) << "the URL was sent again";

    // Closed without a confirmation: nothing was carried out, and a later
    // attempt may try again.
    auto dropped = std::async(std::launch::async,
                              [&] { return SingleInstance::sendToPrimary("halvorin://leftHalf", 2000, 5000, dir); });
    EXPECT_EQ(fake.takeLine(), "url halvorin://leftHalf");
    // Hanging up without an answer ends the sender's wait early, well before its 5 seconds are
    // over.
    fake.closePeers();
    EXPECT_EQ(dropped.get().delivery, Delivery::noInstance);
}

// The descriptors this process holds now.
std::size_t openDescriptors() {
    // The iterator that reads the folder holds a descriptor itself and counts it. That happens in
    // every call alike, so it cancels out when two counts are compared.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(SingleInstanceTest, EveryPathGivesItsDescriptorsBack) {
    // Taken after SetUp has made the Qt application, so the descriptors Qt keeps for itself are
    // not part of the difference.
    const std::size_t before = openDescriptors();
    {
        auto first = primary();
        SingleInstance second(dir);
        EXPECT_FALSE(second.tryBecomePrimary()) << "the lock is held";
        EXPECT_EQ(send("halvorin://maximize"), Delivery::delivered);
        // A dropped request must give back its connection just like one that was answered.
        EXPECT_EQ(offThread([&] { return rawExchange(first->socketPath(), "garbage\n"); }), "");
        ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    }
    // With the instance gone, this covers the sender's failing path.
    EXPECT_EQ(SingleInstance::sendToPrimary("halvorin://maximize", 500, 500, dir).delivery, Delivery::noInstance);
    {
        // Bound and never listened on: taken over.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, (dir / "instance.sock").c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        auto next = primary();
        EXPECT_TRUE(next->isPrimary());
    }
    // Both instances in the blocks above are destroyed by now, so a higher count means that one of
    // the paths kept something open.
    EXPECT_EQ(openDescriptors(), before);
}

TEST(UrlsToHandOver, UnsendableUrlsSayWhy) {
    struct Case {
        std::string url;
        const char* why; // empty: sendable
    };
    // The 4091 in the message is the line limit of 4096 less "url " and the newline. A space and
    // non-ASCII letters are allowed; a tab is refused like a newline.
    const std::vector<Case> cases = {
        {"halvorin://leftHalf", ""},
        {"halvorin://layout/Über Work", ""},
        {"halvorin://" + std::string(SingleInstance::kMaxLineBytes, 'a'), "longer than 4091 bytes"},
        {"halvorin://a\nb", "control character"},
        {"halvorin://a\tb", "control character"},
        {"halvorin://\x1b[31m", "control character"},
        {"halvorin://\xff", "not valid UTF-8"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto why = SingleInstance::problemWith(c.url);
        // An empty text marks the sendable URLs, for which there must be no problem at all, not
        // just an empty message.
        if (!*c.why) {
            EXPECT_EQ(why, std::nullopt);
            continue;
        }
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
    }
}

// Sets environment variables for one scope and restores them after.
class ScopedEnvironment {
public:
    // A value of nullopt removes the variable, while an empty string sets it to nothing. The tests
    // need to tell the two apart.
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string right away, because the pointer from getenv may no longer be
            // valid once setenv has run.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            // A variable that did not exist before is removed again and not left behind as empty.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    // Each name with its former value, or nullopt when it was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(SocketFolder, WithoutARuntimeFolderItLivesInTheUsersOwnCache) {
    using Env = std::optional<std::string>;
    struct Case {
        // nullopt stands for a variable that is not set.
        Env runtime, cache, home;
        fs::path expected;
    };
    // The runtime folder comes first, then the cache folder, then .cache below the home folder.
    // The two cache places get an extra "instance" level. Relative and empty values are passed
    // over as if they were not set.
    const std::vector<Case> cases = {
        {"/run/user/1000", "/c", "/h", "/run/user/1000/halvorin"},
        {std::nullopt, "/c", "/h", "/c/halvorin/instance"},
        {std::nullopt, std::nullopt, "/h", "/h/.cache/halvorin/instance"},
        // Relative values mean nothing, as the XDG rules say.
        {"run", "cache", "/h", "/h/.cache/halvorin/instance"},
        {"", "", "/h", "/h/.cache/halvorin/instance"},
    };
    for (const auto& c : cases) {
        // Lives for one round, so each case starts from the real environment and not from the
        // previous case's.
        ScopedEnvironment env({{"XDG_RUNTIME_DIR", c.runtime}, {"XDG_CACHE_HOME", c.cache}, {"HOME", c.home}});
        EXPECT_EQ(SingleInstance::defaultSocketDir(), c.expected);
    }
}

TEST_F(SingleInstanceTest, MissingParentsOfTheFolderAreMadePrivate) {
    // Changed before primary() reads it. None of the three levels exists yet; only root does.
    dir = root / "cache" / "halvorin" / "instance";
    auto first = primary();
    ASSERT_TRUE(first->isPrimary());
    // The levels in between are checked too, because whoever can write to a parent can swap the
    // folder below it.
    for (const fs::path& made : {root / "cache", root / "cache" / "halvorin", dir}) {
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_EQ(send("halvorin://maximize"), Delivery::delivered);
}

TEST(PeerCredentials, OnlyOurOwnUserIsTrusted) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends were made by this process, so the peer's user is the one the test runs as.
    EXPECT_TRUE(SingleInstance::peerIsUs(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);

    // Asking for the peer's credentials fails on something that is not a socket, and that failure
    // has to count as "not us".
    int notASocket = ::open("/dev/null", O_RDONLY);
    EXPECT_FALSE(SingleInstance::peerIsUs(notASocket));
    ::close(notASocket);
}

// A child that runs as another user makes a socket pair and passes one end
// back: its peer is that other user, and it must not be trusted.
TEST(PeerCredentials, APeerOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a peer as another user needs root";
    // Links parent and child; it carries the descriptor across and is not the socket under test.
    int control[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, control), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child gives up the group before the user, since after setuid it would no longer be
    // allowed to change its group. It leaves through _exit, so the test program's exit handlers do
    // not run a second time.
    if (child == 0) {
        // Only async-signal-safe calls here.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // Made only after the switch of user, because the kernel records the credentials when the
        // pair is created.
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) ::_exit(3);
        // A descriptor travels as an attachment to ordinary data, so at least one real byte has to
        // be sent with it.
        char byte = 0;
        iovec iov{&byte, 1};
        // A plain char array need not be aligned for a cmsghdr, so alignas asks for it. CMSG_SPACE
        // includes the padding after the data, while CMSG_LEN below does not.
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = space;
        msg.msg_controllen = sizeof space;
        cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof(int));
        // Copied with memcpy, because the data area is not guaranteed to be aligned for an int.
        std::memcpy(CMSG_DATA(cmsg), &pair[0], sizeof(int));
        ::_exit(::sendmsg(control[1], &msg, 0) == 1 ? 0 : 4);
    }
    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    // Blocks until the child has sent its byte; the result 1 is that one byte.
    ASSERT_EQ(::recvmsg(control[0], &msg, 0), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status tells which step failed in the child: 2 for changing user, 3 for making the
    // pair, 4 for sending.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    // Without an attached descriptor there is no header, and the copy below would read through a
    // null pointer.
    ASSERT_NE(cmsg, nullptr);
    int foreign = -1;
    // This is a new number in this process for the child's socket. It stays usable although the
    // child has already ended.
    std::memcpy(&foreign, CMSG_DATA(cmsg), sizeof(int));
    // The recorded credentials outlast the child too, so the peer is still seen as the other user.
    EXPECT_FALSE(SingleInstance::peerIsUs(foreign));
    ::close(foreign);
    ::close(control[0]);
    ::close(control[1]);
}

} // namespace
} // namespace halvorin
